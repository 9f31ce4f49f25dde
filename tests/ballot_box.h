// A box for the ballot commands: box TEST with ballots on, the vote leader Anna @ TEST,
// short answer templates that show their placeholders, and the ballot table read back from
// the data file after a run.
#ifndef TALLYRIX_TESTS_BALLOT_BOX_H_
#define TALLYRIX_TESTS_BALLOT_BOX_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "tests/harness.h"
#include "text/cp437.h"

namespace program_test {

using Lines = std::vector<std::string>;

inline const std::string kLeader = "Anna @ TEST";
inline const std::string kSignature = "<Diese Nachricht wurde automatisch erzeugt>";
inline const std::string kClosing =
    " Tallyrix 0.97ß" + std::string(29, ' ') + "15.03.2024  10:15:30";

// A leader's ballot text with its own key, a board, a class, a limit, a running time and
// two items.
inline const Lines kWahlText = {
    "Key: WAHL-1997",        "Gruppe: MAUS.WAHL",  "Abstimmungsberechtigt: MausNet",
    "Stimmen pro Wähler: 1", "Laufzeit: 2 Wochen", "Wer soll die Box leiten?",
    "[ANNA] Anna",           "[BERT] Bert"};

class BallotBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.environment["MAUSPATH"] = box.path();
    box.WriteBytes("MAUSVAR.DAT", MausVarFile("TEST"));
    // The box's description file: it names no sysops, so the leader lookup finds none.
    box.WriteLines("TEST.EXP", {});
    std::filesystem::create_directories(box.path() + "/TEMPLATE");
    box.WriteLines("TEMPLATE/NOT_AL.TXT", {"Kein AL: #BETREFF"});
    box.WriteLines("TEMPLATE/V_ERROR.TXT", {"Fehler: #FEHLER"});
    box.WriteLines("TEMPLATE/V_NOTFOU.TXT", {"Nicht gefunden: #BETREFF"});
    WriteSettings({});
  }

  void WriteSettings(const Lines& more) {
    Lines settings = {"EnableVoteFunctions := TRUE;",    "AllowRemoteAccess := TRUE;",
                      "FollowupToPoster := FALSE;",      "MaxMessageSize := 16000;",
                      "DefaultTimeoutCFV := 14;",        "DefaultGrpMausNet := 'MAUS.INFO';",
                      "DefaultGrpLokal := 'TEST.INFO';", "CopyToLokal := 'Protokoll @ TEST';",
                      "TemplatePath := 'TEMPLATE\\';",   "AL.0.Name := '" + kLeader + "';"};
    settings.insert(settings.end(), more.begin(), more.end());
    box.WriteSettings(settings);
  }

  // A first run in which the leader creates the ballot Wahl of kWahlText.
  void CreateWahl() {
    Run({PrivateMail(kLeader, "Neuer CFV: Wahl", kWahlText)});
    ASSERT_EQ(Ballots().size(), 1u);
  }

  // One run over these mails; the run must reach its end. The log then holds this run only.
  void Run(const std::vector<Mail>& mails, const Lines& arguments = {}) {
    std::filesystem::remove(box.path() + "/TALLYRIX.LOG");
    box.WriteOutfile(mails);
    const RunResult result = box.Run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.console << result.errors;
    ASSERT_EQ(result.errors, "");
  }

  // The ballot table as the data file holds it after the run.
  std::vector<state::BallotRecord> Ballots() const {
    const std::string bytes = box.ReadBytes("TALLYRIX.DAT");
    std::vector<state::BallotRecord> ballots;
    for (std::size_t at = 8; at + state::kBallotRecordSize <= bytes.size();
         at += state::kBallotRecordSize) {
      state::BallotRecord ballot;
      state::DecodeBallot(state::ConstBallotBytes(bytes.data() + at, state::kBallotRecordSize),
                          ballot);
      ballots.push_back(ballot);
    }
    return ballots;
  }
  void WriteBallots(const std::vector<state::BallotRecord>& ballots) const {
    std::vector<std::string> records;
    for (const state::BallotRecord& ballot : ballots) records.push_back(BallotBytes(ballot));
    box.WriteBytes("TALLYRIX.DAT", DatafileBytes(records));
  }

  // The outcome lines of the log ("   " in front).
  Lines Outcomes() const {
    Lines outcomes;
    for (const std::string& line : box.Log()) {
      if (line.starts_with("   ")) outcomes.push_back(line);
    }
    return outcomes;
  }
  // The error lines of the log (" * " in front).
  Lines Errors() const {
    Lines errors;
    for (const std::string& line : box.Log()) {
      if (line.starts_with(" * ")) errors.push_back(line);
    }
    return errors;
  }

  // The body of a mail without the empty line, the signature and the closing line that
  // every mail ends with.
  static Lines Text(const Mail& mail) {
    Lines body = mail.body;
    if (body.size() < 3 || body[body.size() - 3] != "" || body[body.size() - 2] != kSignature ||
        body.back() != kClosing) {
      ADD_FAILURE() << "not the end of a mail: " << ::testing::PrintToString(body);
      return body;
    }
    body.resize(body.size() - 3);
    return body;
  }

  Box box;
};

// The UTF-8 form of a CP437 field.
inline std::string Utf8(std::string_view cp437) {
  return text::Cp437ToUtf8(cp437);
}

}  // namespace program_test

#endif  // TALLYRIX_TESTS_BALLOT_BOX_H_
