/*
 * Sets up a disposable box directory and gives the fuzz targets a common start and end for each
 * run. BoxDirectory copies the sample box once per process, adds encoded user data and changes
 * into it; WriteBoxFile then places the input there. ReadBoxSettings loads the settings on its
 * first call, while BeginRun resets the tables and mail records and opens the log and the INFILE
 * anew for each input. ReadOneMail belongs between BeginRun and EndRun, since it leaves the
 * OUTFILE open for EndRun to close.
 */
#include "fuzz/fuzz_box.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ballots/counting_area.h"
#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/ballot_table.h"
#include "state/leader_table.h"
#include "state/mail_records.h"
#include "state/mausvar_record.h"
#include "state/settings.h"
#include "state/user_record.h"
#include "store/datafile.h"
#include "store/help_list.h"
#include "store/infile_writer.h"
#include "store/leader_list.h"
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
    // A fresh record for each row, so that nothing carries over from the user before.
    state::UserRecord user;
    user.mark = u.mark;
    text::Assign(user.firstName, u.first);
    text::Assign(user.surname, u.surname);
    user.payingMark = u.paying;
    std::array<char, state::kUserRecordSize> record{};
    state::EncodeUserRecord(user, record);
    // The whole array is appended, zero bytes included, so the file is exactly three records of
    // kUserRecordSize bytes.
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

// Encoded for DEMO, the same name that ReadOneMail puts into its mail head.
std::string MausVar() {
  std::array<char, state::kMausVarSize> bytes{};
  state::EncodeMausVar("DEMO", bytes);
  return std::string(bytes.data(), bytes.size());
}

// The stream closes on return, so a caller can open the file again at once and find the bytes;
// truncation drops the tail of a longer earlier input.
void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// In TMPDIR when it is set: fuzz/run_all.sh points it at a memory file system, where the
// syncs of every state file a run replaces cost nothing.
std::string MakeBox() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so the pattern must be a
  // writable string.
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tallyrix-fuzz-XXXXXX";
  const char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  const std::string dir = made;
  // The target directory already exists, so the contents of the sample box land directly in it,
  // not in a subdirectory.
  fs::copy(fs::path(TALLYRIX_SOURCE_DIR) / "examples" / "box", dir, fs::copy_options::recursive);
  // The sample's own OUTFILE goes, so that a run finds only one written for it.
  fs::remove(fs::path(dir) / "OUTFILE.TXT");
  if (::chdir(dir.c_str()) != 0) std::abort();
  WriteFile(fs::path(dir) / "MUSER.DAT", UserFile());
  WriteFile(fs::path(dir) / "MAUSVAR.DAT", MausVar());
  ::setenv("MAUSPATH", (dir + "/").c_str(), 1);
  ::setenv("TMP", dir.c_str(), 1);
  // The last place where configuration files are searched: kept inside the box, so that an
  // include cannot read the host's programs.
  ::setenv("PATH", dir.c_str(), 1);
  ::setenv("TALLYRIX_NOW", "20240315101530", 1);
  return dir;
}

}  // namespace

const std::string& BoxDirectory() {
  static const std::string dir = MakeBox();
  static const bool removedAtExit = [] {
    // Registered after dir is constructed, so the handler runs before dir is destroyed and can
    // still read the path.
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

// Asking for BoxDirectory creates the box if this is its first use.
void WriteBoxFile(std::string_view name, std::string_view bytes) {
  WriteFile(fs::path(BoxDirectory()) / name, bytes);
}

void ResetBox() {
  const fs::path box = BoxDirectory();
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(box, ignored)) {
    const std::string name = entry.path().filename().string();
    // For example, "QZ_CFV00.VOT" goes by its prefix and a name like "A.$$$" by its ".$"; a name
    // that matches no test stays as the run left it.
    const bool made = name.rfind("QZ_", 0) == 0 || name.find(".$") != std::string::npos ||
                      name == "TALLYRIX.DAT" || name == "TALLYRIX.ALS" || name == "INFILE.TXT" ||
                      name == "OUTFILE.TXT" || name == "TALLYRIX.LOG" || name.rfind("TMP", 0) == 0;
    if (made && entry.is_regular_file(ignored)) fs::remove(entry.path(), ignored);
  }
  // The sample help list and texts are state too: restore them from the source tree.
  const fs::path help = fs::path(TALLYRIX_SOURCE_DIR) / "examples" / "box" / "HELP";
  if (fs::exists(help)) {
    // Removed before the copy, because copying alone would leave behind help files that a run
    // added.
    fs::remove_all(box / "HELP", ignored);
    fs::copy(help, box / "HELP", fs::copy_options::recursive, ignored);
  }
}

void ReadBoxSettings() {
  static const bool read = [] {
    // Comes first, so that the environment and the working directory are set before the clock and
    // the settings are read.
    BoxDirectory();
    dates::InitClock();
    runlog::InitRunState();
    state::InitSettings();
    state::ReadLocalBoxName();
    state::ReadSettings();
    return true;
  }();
  (void)read;
}

// Call before each input and pair with EndRun. Settings are not reloaded here, so a change that
// one input makes to them in memory stays for the next.
void BeginRun(bool debug) {
  ReadBoxSettings();
  runlog::SetLogOptions({.debug = debug});
  // The three flags are cleared so that the run does not take lists read for the previous input as
  // its own.
  store::datafileRead = false;
  store::leaderListRead = false;
  store::helpListRead = false;
  state::InitBallotTable();
  state::InitLeaderTable();
  state::ClearMail(state::currentMail);
  state::ClearMail(state::replyMail);
  store::InitInfileWriter();
  store::SetMessageCounter(0);
  mail::InitOutfileReader();
  if (!fileio::CreateFile(runlog::logFile, runlog::fileNames.logFile, fileio::Access::kWriteOnly,
                          fileio::CreateKind::kReplace) ||
      !fileio::CreateFile(runlog::infileHandle, runlog::fileNames.infile,
                          fileio::Access::kWriteOnly, fileio::CreateKind::kReplace)) {
    std::abort();
  }
}

// Closes the OUTFILE too, although BeginRun does not open it: ReadOneMail does.
void EndRun() {
  fileio::CloseFile(runlog::outfileHandle);
  fileio::CloseFile(runlog::infileHandle);
  fileio::CloseFile(runlog::logFile);
}

// Sender and subject go unescaped behind their line letters V and W, so a line break inside either
// starts a new line of the mail. The bytes begin at a line start right behind the E line, and what
// they hold decides where the head ends. Returns what ReadMail says of the result.
bool ReadOneMail(std::string_view sender, std::string_view subject, std::string_view bytes) {
  std::string outfile = "#1@DEMO\r\nI<1@demo.maus.de>\r\nV";
  outfile.append(sender).append("\r\nATallyrix @ DEMO\r\nW").append(subject);
  outfile.append("\r\nE202403150915\r\n").append(bytes);
  WriteBoxFile("OUTFILE.TXT", outfile);
  if (!fileio::OpenFile(runlog::outfileHandle, "OUTFILE.TXT", fileio::Access::kReadOnly)) {
    std::abort();
  }
  return mail::ReadMail(state::currentMail);
}

}  // namespace fuzz
