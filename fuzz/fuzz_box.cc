#include "fuzz/fuzz_box.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "state/mausvar_record.h"
#include "state/user_record.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// The sample box's users: a sysop, a paying user and one who does not pay.
std::string UserFile() {
  struct User {
    char mark;
    std::string_view first;
    std::string_view surname;
    std::uint8_t paying;
  };
  constexpr User kUsers[] = {
      {'S', "Anna", "Beispiel", 1}, {'-', "Bert", "Muster", 1}, {'-', "Carla", "Frei", 0}};
  std::string bytes;
  for (const User& u : kUsers) {
    state::UserRecord user;
    user.mark = u.mark;
    text::Assign(user.firstName, u.first);
    text::Assign(user.surname, u.surname);
    user.payingMark = u.paying;
    std::array<char, state::kUserRecordSize> record{};
    state::EncodeUserRecord(user, record);
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

std::string MausVar() {
  std::array<char, state::kMausVarSize> bytes{};
  state::EncodeMausVar("DEMO", bytes);
  return std::string(bytes.data(), bytes.size());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string MakeBox() {
  char pattern[] = "/tmp/tallyrix-fuzz-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) std::abort();
  const std::string dir = made;
  fs::copy(fs::path(TALLYRIX_SOURCE_DIR) / "examples" / "box", dir, fs::copy_options::recursive);
  fs::remove(fs::path(dir) / "OUTFILE.TXT");
  if (::chdir(dir.c_str()) != 0) std::abort();
  WriteFile(fs::path(dir) / "MUSER.DAT", UserFile());
  WriteFile(fs::path(dir) / "MAUSVAR.DAT", MausVar());
  ::setenv("MAUSPATH", (dir + "/").c_str(), 1);
  ::setenv("TMP", dir.c_str(), 1);
  ::setenv("TALLYRIX_NOW", "20240315101530", 1);
  return dir;
}

}  // namespace

const std::string& BoxDirectory() {
  static const std::string dir = MakeBox();
  static const bool removedAtExit = [] {
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)removedAtExit;
  return dir;
}

void WriteBoxFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
  WriteBoxFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

void WriteBoxFile(std::string_view name, std::string_view bytes) {
  WriteFile(fs::path(BoxDirectory()) / name, bytes);
}

void ResetBox() {
  const fs::path box = BoxDirectory();
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(box, ignored)) {
    const std::string name = entry.path().filename().string();
    const bool made = name.rfind("QZ_", 0) == 0 || name.find(".$") != std::string::npos ||
                      name == "TALLYRIX.DAT" || name == "TALLYRIX.ALS" || name == "INFILE.TXT" ||
                      name == "OUTFILE.TXT" || name == "TALLYRIX.LOG" || name.rfind("TMP", 0) == 0;
    if (made && entry.is_regular_file(ignored)) fs::remove(entry.path(), ignored);
  }
  // The sample help list and texts are state too: restore them from the source tree.
  const fs::path help = fs::path(TALLYRIX_SOURCE_DIR) / "examples" / "box" / "HELP";
  if (fs::exists(help)) {
    fs::remove_all(box / "HELP", ignored);
    fs::copy(help, box / "HELP", fs::copy_options::recursive, ignored);
  }
}

}  // namespace fuzz
