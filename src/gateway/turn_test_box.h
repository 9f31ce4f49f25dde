// For the whole-program tests of "tallyrix-mail run": a copy of the sample box with its user
// file and box name DEMO, an inbox and an outbox Maildir, and the program run on them.
#ifndef TALLYRIX_GATEWAY_TURN_TEST_BOX_H_
#define TALLYRIX_GATEWAY_TURN_TEST_BOX_H_

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scoped_temp_dir.h"

namespace gateway {

class TurnTestBox {
 public:
  TurnTestBox() {
    namespace fs = std::filesystem;
    const std::string tools = fs::path(TALLYRIX_BINARY).parent_path().string();
    fs::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box", box(),
             fs::copy_options::recursive);
    fs::remove(box() + "/OUTFILE.TXT");
    Shell(tools + "/make_muser " + TALLYRIX_SOURCE_DIR "/examples/users.txt " + box() +
          "/MUSER.DAT >/dev/null && " + tools + "/make_mausvar DEMO " + box() +
          "/MAUSVAR.DAT >/dev/null");
    for (const std::string& maildir : {inbox(), outbox()}) {
      for (const char* sub : {"/new", "/cur", "/tmp"}) fs::create_directories(maildir + sub);
    }
    dir_.Write("members",
               "anna@example.org = Anna Beispiel\nbert@example.org = Bert Muster\n"
               "joerg@example.org = Jörg Müller\n");
  }

  std::string box() const { return dir_.Join("box"); }
  std::string inbox() const { return dir_.Join("inbox"); }
  std::string outbox() const { return dir_.Join("outbox"); }
  std::string Join(const std::string& name) const { return dir_.Join(name); }
  const testing_support::ScopedTempDir& dir() const { return dir_; }

  // A message into the inbox's new/, as the mail server leaves it.
  void Deliver(const std::string& name, const std::string& from, const std::string& subject,
               const std::string& body = "") const {
    dir_.Write("inbox/new/" + name, "Return-Path: <" + from + ">\nFrom: " + from +
                                        "\nTo: tallyrix@demo.example\nSubject: " + subject +
                                        "\nMessage-ID: <" + name + "@example.org>\n\n" + body);
  }

  // One turn; env is put before the command ("NAME=value ..."), extra after the options.
  int Turn(const std::string& env = "", const std::string& extra = "") {
    const int status =
        Shell(env + " " + TALLYRIX_MAIL_BINARY " run --box " + box() + " --inbox " + inbox() +
              " --from tallyrix@demo.example --trust-unauthenticated" + " --members " +
              Join("members") + " --outbox " + outbox() + " --tallyrix " + TALLYRIX_BINARY + " " +
              extra + " 2>" + Join("stderr"));
    stderr_ = dir_.Read("stderr");
    return status;
  }
  const std::string& Stderr() const { return stderr_; }

  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> InNew() const { return Names(inbox() + "/new"); }
  std::vector<std::string> InCur() const { return Names(inbox() + "/cur"); }
  std::vector<std::string> Sent() const { return Names(outbox() + "/new"); }
  // The texts of every mail sent, in the order of their names.
  std::vector<std::string> SentTexts() const {
    std::vector<std::string> texts;
    for (const std::string& n : Sent()) texts.push_back(dir_.Read("outbox/new/" + n));
    return texts;
  }

  // The exit status of a shell command, -1 when it did not exit.
  static int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  testing_support::ScopedTempDir dir_;
  std::string stderr_;
};

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_TURN_TEST_BOX_H_
