// The data file across runs: what a run reads it keeps byte for byte, what it cannot read it
// leaves alone, and however a run ends the file holds a whole table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

const std::string kBanner = " Tallyrix 0.97ß" + std::string(29, ' ') + "15.03.2024  10:15:30";
const std::string kLogHeader = "15.03.2024  10:15:30 Tallyrix 0.97ß" + std::string(29, ' ');
const std::string kLogClosing = " schließe Logfile 15.03.2024  10:15:30";

// Writes the pattern over the bytes of a text field behind its NUL, up to its end.
void FillBehindNul(std::string& record, std::size_t offset, std::size_t size) {
  const std::size_t nul = record.find('\0', offset);
  for (std::size_t i = nul + 1; i < offset + size; ++i)
    record[i] = static_cast<char>(0xA0 + i % 32);
}

// A published CFV whose text fields hold old bytes behind their NUL, as a reused slot does.
std::string UsedSlot(std::string_view name) {
  std::string record = BallotBytes(SampleBallot(name, "QZAAAAAA00"));
  FillBehindNul(record, state::kNameOffset, 256);
  FillBehindNul(record, state::kGroupOffset, 41);
  // Up to the 30 characters a key may have; the reader puts a NUL at 30.
  FillBehindNul(record, state::kKeyOffset, 30);
  return record;
}

// A CFO of OMOV type for sysops, never started: its end is a running time of 14 days.
std::string CreatedCfo() {
  state::BallotRecord cfo = SampleBallot("Neue Gruppe", "");
  cfo.flags = state::kFlagCfo | state::kFlagOmov;
  cfo.eligibility = state::Eligibility::kSysops;
  cfo.votesPerVoter = state::kVotesNotGiven;
  cfo.endDate = {state::kDurationYear, state::kDurationMonth, 14};
  cfo.state = state::BallotState::kCreated;
  return BallotBytes(cfo);
}

class DatafileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.WriteSettings({"EnableVoteFunctions := TRUE;"});
    std::filesystem::create_directories(box.path() + "/TEMPLATE");
    box.WriteLines("TEMPLATE/UNKNOWN.TXT", {"Unbekannt: #BETREFF"});
    box.WriteOutfile({PrivateMail("Anna @ TEST", "Hallo", {"x"})});
  }

  Box box;
};

TEST_F(DatafileTest, BallotsSurviveARunByteForByte) {
  const std::string a = UsedSlot("Wahl A");
  const std::string cfo = CreatedCfo();
  std::string longKey = BallotBytes(SampleBallot("Langer Schlüssel", "QZAAAAAA01"));
  longKey.replace(state::kKeyOffset, 31, std::string(31, 'K'));
  std::string cutKey = longKey;
  cutKey[state::kKeyOffset + 30] = '\0';
  std::vector<std::string> many;
  for (int i = 1; i <= 33; ++i) many.push_back(UsedSlot("Wahl " + std::to_string(i)));
  const std::vector<std::string> first32(many.begin(), many.begin() + 32);

  struct Case {
    const char* what;
    std::string before;
    std::string after;  // the file after the run begins with these bytes
    std::size_t length;
  };
  const auto whole = [](const char* what, std::string before, std::string after) {
    const std::size_t length = after.size();
    return Case{what, std::move(before), std::move(after), length};
  };
  const std::vector<Case> cases = {
      whole("two ballots", DatafileBytes({a, cfo}), DatafileBytes({a, cfo})),
      whole("a later minor version", DatafileBytes({a, cfo}, "0199"), DatafileBytes({a, cfo})),
      whole("a key of 31 characters", DatafileBytes({longKey, cfo}), DatafileBytes({cutKey, cfo})),
      whole("more ballots than slots", DatafileBytes(many), DatafileBytes(first32)),
      // The part of a cut last record that was read makes it a ballot still.
      {"a cut last record", DatafileBytes({a, cfo.substr(0, 300)}),
       DatafileBytes({a, cfo.substr(0, 300)}), 8 + 2 * state::kBallotRecordSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.WriteBytes("TALLYRIX.DAT", c.before);
    const RunResult run = box.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    const std::string after = box.ReadBytes("TALLYRIX.DAT");
    EXPECT_EQ(after.size(), c.length);
    EXPECT_TRUE(after.substr(0, c.after.size()) == c.after);
    EXPECT_EQ(box.Infile().size(), 1u);
  }
}

TEST_F(DatafileTest, AFileOfTheWrongFormatEndsTheProgramAndStaysAsItIs) {
  const std::string ballot = UsedSlot("Wahl A");
  const std::string cases[] = {
      DatafileBytes({ballot}, "0200"),
      DatafileBytes({ballot}, "1100"),
      "XXXX0100" + ballot,
      "tarx0100" + ballot,
      // Shorter than its header, but not the empty file of a first run.
      "TaRx01",
  };
  for (const std::string& before : cases) {
    SCOPED_TRACE(before.substr(0, 8));
    box.WriteBytes("TALLYRIX.DAT", before);
    const RunResult run = box.Run();
    EXPECT_EQ(run.exitCode, 128);
    EXPECT_EQ(run.ConsoleLines(),
              (Lines{kBanner, " ... OpenFiles", " ... allocate global memory", " ... ReadHelpfiles",
                     " ... ReadChefs", " ... ReadDatafile",
                     " * Fataler Fehler: Datenfile hat falsches Format!",
                     " * Fataler Fehler: Programm abgebrochen!",
                     "                   schließe geöffnete Dateien"}));
    EXPECT_EQ(box.Log(), (Lines{kLogHeader,
                                " * (ReadDatafile): Das Datenfile 'TALLYRIX.DAT' hat ein falsches "
                                "Format!",
                                kLogClosing}));
    std::filesystem::remove(box.path() + "/TALLYRIX.LOG");
    EXPECT_EQ(box.ReadBytes("TALLYRIX.DAT"), before);
    EXPECT_EQ(box.ReadBytes("INFILE.TXT"), "");
  }
}

TEST_F(DatafileTest, AFirstRunStartsWithoutBallots) {
  for (const bool emptyFile : {false, true}) {
    SCOPED_TRACE(emptyFile ? "an empty file" : "no file");
    if (emptyFile) box.WriteBytes("TALLYRIX.DAT", "");
    const RunResult run = box.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(box.ReadBytes("TALLYRIX.DAT"), "TaRx0100");
    for (const std::string& line : box.Log()) EXPECT_FALSE(line.starts_with(" * ")) << line;
    std::filesystem::remove(box.path() + "/TALLYRIX.DAT");
  }
}

// The data file holds every ballot's key, so a run keeps the protection an operator gave it
// (its mode, and its owner and group where the run may set them), and a first run makes it
// private.
TEST_F(DatafileTest, TheFileKeepsItsProtectionAndANewOneIsPrivate) {
  struct Case {
    const char* what;
    bool exists;
    mode_t mode;  // before the run, and what it must be after
  };
  const Case cases[] = {{"mode 0600", true, 0600}, {"mode 0640", true, 0640}, {"new", false, 0600}};
  const std::string path = box.path() + "/TALLYRIX.DAT";
  // Root may give the file to another user; the run must not take it back.
  const bool foreignOwner = geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    struct stat before {};
    if (c.exists) {
      box.WriteBytes("TALLYRIX.DAT", DatafileBytes({UsedSlot("Wahl A")}));
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
      if (foreignOwner) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      }
      ASSERT_EQ(stat(path.c_str(), &before), 0);
    }
    const RunResult run = box.Run();
    EXPECT_EQ(run.exitCode, 0);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (c.exists) {
      EXPECT_NE(after.st_ino, before.st_ino) << "the file was not replaced";
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
    }
  }
}

// The data file is a link to a share that goes away after OpenFiles has proved the file:
// the OUTFILE is a named pipe, so the program waits in OpenFiles, after the data file, until
// the test has taken the share away and opens the pipe.
TEST_F(DatafileTest, AFileThatCannotBeReadIsNotOverwritten) {
  const std::string stored = DatafileBytes({UsedSlot("Wahl A"), CreatedCfo()});
  std::filesystem::create_directory(box.path() + "/SHARE");
  box.WriteBytes("SHARE/TALLYRIX.DAT", stored);
  std::filesystem::create_symlink("SHARE/TALLYRIX.DAT", box.path() + "/TALLYRIX.DAT");
  const std::string outfile = box.path() + "/OUTFILE.TXT";
  std::filesystem::remove(outfile);
  ASSERT_EQ(mkfifo(outfile.c_str(), 0600), 0);

  const pid_t pid = box.Start({});
  ASSERT_GT(pid, 0);
  const bool waiting = WaitUntilBlockedInOpen(pid);
  std::filesystem::rename(box.path() + "/SHARE", box.path() + "/SHARE.OFF");
  // Without a reader waiting this fails at once instead of blocking.
  const int writer = open(outfile.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) close(writer);
  if (!waiting || writer < 0) kill(pid, SIGKILL);
  const RunResult run = box.Wait(pid);
  ASSERT_TRUE(waiting && writer >= 0) << "the program did not wait for the OUTFILE";

  EXPECT_EQ(run.exitCode, 0);
  const Lines console = run.ConsoleLines();
  const auto read = std::find(console.begin(), console.end(), " ... ReadDatafile");
  ASSERT_NE(read, console.end());
  ASSERT_NE(read + 1, console.end());
  EXPECT_EQ(read[1], " * Fataler Fehler: Konnte Datenfile nicht lesen!");
  const Lines log = box.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " * (ReadDatafile): Konnte Datenfile 'TALLYRIX.DAT' nicht lesen!"),
            log.end());
  // Before the summary and the closing line.
  EXPECT_EQ(log.end()[-3],
            " * (WriteDatafile): Datenfile 'TALLYRIX.DAT' wurde nicht gelesen und bleibt deshalb "
            "unverändert!");
  EXPECT_TRUE(std::filesystem::is_symlink(box.path() + "/TALLYRIX.DAT"));
  std::filesystem::rename(box.path() + "/SHARE.OFF", box.path() + "/SHARE");
  EXPECT_EQ(box.ReadBytes("TALLYRIX.DAT"), stored);
}

// A full table whose publications a log block renames, so that the old and the new table
// differ in every record; many public messages behind the block keep the run going.
struct Renaming {
  std::string oldTable;
  std::string newTable;
  std::string outfile;
};

Renaming FullTableRenamed(int mails) {
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::string block = "#LOG\r\n";
  for (std::size_t slot = 0; slot < state::kBallotSlots; ++slot) {
    const std::string number = std::to_string(10 + slot);
    state::BallotRecord ballot = SampleBallot("Wahl " + number, "QZALT" + number);
    before.push_back(BallotBytes(ballot));
    text::Assign(ballot.publicationId, "QZNEU" + number);
    after.push_back(BallotBytes(ballot));
    block += ":#QZALT" + number + "\r\n:=QZNEU" + number + "\r\n";
  }
  Mail publicMail = PrivateMail("Carl @ TEST", "Liste", {"an alle"});
  publicMail.fields.erase('A');
  publicMail.fields['G'] = "MAUS.INFO";
  const std::vector<Mail> publicMails(static_cast<std::size_t>(mails), publicMail);
  return {DatafileBytes(before), DatafileBytes(after), block + OutfileText(publicMails)};
}

// Reads the data file over and over while a run goes on and counts what is neither table.
class Watcher {
 public:
  Watcher(const std::string& path, const Renaming& tables)
      : thread_([this, path, &tables] {
          while (!stop_) {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            if (bytes != tables.oldTable && bytes != tables.newTable) ++torn_;
          }
        }) {}
  ~Watcher() { Stop(); }
  int Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return torn_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> torn_{0};
  std::thread thread_;
};

TEST(DatafileKillTest, AKilledRunLeavesTheOldOrTheNewTable) {
  const Renaming tables = FullTableRenamed(3000);
  const auto prepare = [&](Box& box) {
    box.WriteSettings({"EnableVoteFunctions := TRUE;"});
    box.WriteBytes("TALLYRIX.DAT", tables.oldTable);
    box.WriteBytes("OUTFILE.TXT", tables.outfile);
  };
  Clock::duration whole;
  {
    Box box;
    prepare(box);
    const Clock::time_point start = Clock::now();
    const RunResult run = box.Run();
    whole = Clock::now() - start;
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(box.ReadBytes("TALLYRIX.DAT"), tables.newTable);
  }
  std::mt19937 random(20240315);
  std::uniform_int_distribution<long long> moment(
      std::chrono::duration_cast<std::chrono::microseconds>(whole).count() / 2,
      std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
  for (int i = 0; i < 30; ++i) {
    Box box;
    prepare(box);
    Watcher watcher(box.path() + "/TALLYRIX.DAT", tables);
    const long long delay = moment(random);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
    const pid_t pid = box.Start({});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(pid, SIGKILL);
    const RunResult run = box.Wait(pid);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == -SIGKILL) << run.exitCode;
    EXPECT_EQ(watcher.Stop(), 0);
    const std::string after = box.ReadBytes("TALLYRIX.DAT");
    EXPECT_TRUE(after == tables.oldTable || after == tables.newTable) << after.size() << " bytes";
  }
}

}  // namespace
}  // namespace program_test
