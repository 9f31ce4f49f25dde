// A box for the ballot commands: box TEST with ballots on, the vote leader Anna @ TEST,
// short answer templates that show their placeholders, and the ballot table read back from
// the data file after a run.
//
// The tests of a ballot's life run once for each kind (EachKind): they state what they
// expect in the CFV's words, and the kind's KindTexts::Say turns that into its own.
#ifndef TALLYRIX_TESTS_BALLOT_BOX_H_
#define TALLYRIX_TESTS_BALLOT_BOX_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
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

// What a box shows of a ballot kind, as far as the tests of a ballot's life need it.
struct KindTexts {
  std::string word;            // "CFV"
  std::string operationWord;   // "Cfv", as in "DoNewCfv"
  std::string templatePrefix;  // "V_"
  std::uint16_t flags;         // the kind's bit of BallotRecord::flags
  // The texts in which the second kind says more than its word for "CFV".
  std::string fullTable;
  std::string fullTableLog;
  std::string deleteRunning;
  std::string deleteRunningLog;
  std::string voteOperation;      // of the log line of a too long identifier
  std::string saveVoteOperation;  // of the trace lines of the vote file
  // A vote leader's text without class and board: its class, board and result recipients.
  state::Eligibility defaultClass;
  std::string defaultGroup;
  std::string defaultResultTo;
  // The board of a local ballot whose text names none.
  std::string localGroup;
  // A ballot changed without class line by a sender who is no vote leader.
  state::Eligibility otherChangeClass;
  std::string otherChangeGroup;
  // The board of a MausNet ballot whose text names none.
  std::string mausNetGroup;

  // The CFV's text in the words of this kind: "CFV" becomes its word, "Cfv" its
  // operationWord.
  std::string Say(std::string_view cfvText) const {
    std::string said(cfvText);
    for (const auto& [from, to] :
         {std::pair<std::string_view, std::string_view>{"CFV", word}, {"Cfv", operationWord}}) {
      for (std::size_t at = said.find(from); at != std::string::npos;
           at = said.find(from, at + to.size())) {
        said.replace(at, from.size(), to);
      }
    }
    return said;
  }
  Lines Say(const Lines& cfvLines) const {
    Lines said;
    for (const std::string& line : cfvLines) said.push_back(Say(line));
    return said;
  }
  // "V_ERROR.TXT" for "ERROR.TXT".
  std::string Template(std::string_view name) const { return templatePrefix + std::string(name); }
};

inline const KindTexts kCfvTexts = {
    .word = "CFV",
    .operationWord = "Cfv",
    .templatePrefix = "V_",
    .flags = 0,
    .fullTable =
        "Es laufen schon 32 CFVs bzw. CFOs. Mehr kann Tallyrix 0.97ß nicht gleichzeitig verwalten.",
    .fullTableLog = "   Zu viele CFVs/CFOs",
    .deleteRunning = "Der CFV kann nicht gelöscht werden, da er bereits läuft.",
    .deleteRunningLog = "   CFV läuft bereits",
    .voteOperation = "DoVote",
    .saveVoteOperation = "SaveVote",
    .defaultClass = state::Eligibility::kLocalUsers,
    .defaultGroup = "TEST.INFO",
    .defaultResultTo = "Anna @ TEST, Protokoll @ TEST",
    .localGroup = "TEST.INFO",
    .otherChangeClass = state::Eligibility::kLocalUsers,
    .otherChangeGroup = "TEST.INFO",
    .mausNetGroup = "MAUS.INFO",
};

inline const KindTexts kCfoTexts = {
    .word = "CFO",
    .operationWord = "Cfo",
    .templatePrefix = "O_",
    .flags = state::kFlagCfo,
    .fullTable =
        "Es laufen schon 32 CFOs bzw. CFVs. Mehr kann Tallyrix 0.97ß nicht gleichzeitig verwalten.",
    .fullTableLog = "   Zu viele CFOs/CFVs",
    .deleteRunning = "Der CFO kann nicht gelöscht werden, da er momentan läuft.",
    .deleteRunningLog = "   CFO läuft",
    .voteOperation = "DoVoteCfo",
    .saveVoteOperation = "DoVoteCfo.SaveVote",
    // One board for every CFO, whatever its class; no copy of the result is set up.
    .defaultClass = state::Eligibility::kMausNetUsers,
    .defaultGroup = "MAUS.GRP",
    .defaultResultTo = "Anna @ TEST",
    .localGroup = "MAUS.GRP",
    .otherChangeClass = state::Eligibility::kMausNetUsers,
    .otherChangeGroup = "MAUS.GRP",
    .mausNetGroup = "MAUS.GRP",
};

inline const KindTexts* const kBallotKinds[] = {&kCfvTexts, &kCfoTexts};

inline std::string KindName(const ::testing::TestParamInfo<const KindTexts*>& info) {
  return info.param->word;
}

class BallotBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.environment["MAUSPATH"] = box.path();
    box.WriteBytes("MAUSVAR.DAT", MausVarFile("TEST"));
    // The box's description file: it names no sysops, so the leader lookup finds none.
    box.WriteLines("TEST.EXP", {});
    std::filesystem::create_directories(box.path() + "/TEMPLATE");
    box.WriteLines("TEMPLATE/NOT_AL.TXT", {"Kein AL: #BETREFF"});
    // Only the kind's own templates: an answer from the other kind's would be missing.
    box.WriteLines("TEMPLATE/" + kind->Template("ERROR.TXT"), {"Fehler: #FEHLER"});
    box.WriteLines("TEMPLATE/" + kind->Template("NOTFOU.TXT"), {"Nicht gefunden: #BETREFF"});
    WriteSettings({});
  }

  void WriteSettings(const Lines& more) {
    Lines settings = {"EnableVoteFunctions := TRUE;",    "AllowRemoteAccess := TRUE;",
                      "FollowupToPoster := FALSE;",      "MaxMessageSize := 16000;",
                      "DefaultTimeoutCFV := 14;",        "DefaultGrpMausNet := 'MAUS.INFO';",
                      "DefaultGrpLokal := 'TEST.INFO';", "CopyToLokal := 'Protokoll @ TEST';",
                      "DefaultTimeoutCFO := 21;",        "DefaultGrpCFOs := 'MAUS.GRP';",
                      "TemplatePath := 'TEMPLATE\\';",   "AL.0.Name := '" + kLeader + "';"};
    settings.insert(settings.end(), more.begin(), more.end());
    box.WriteSettings(settings);
  }

  // A first run in which the leader creates the ballot Wahl of kWahlText.
  void CreateWahl() {
    Run({PrivateMail(kLeader, Say("Neuer CFV: Wahl"), kWahlText)});
    ASSERT_EQ(Ballots().size(), 1u);
  }

  std::string Say(std::string_view cfvText) const { return kind->Say(cfvText); }
  Lines Say(const Lines& cfvLines) const { return kind->Say(cfvLines); }

  // SampleBallot of the fixture's kind.
  state::BallotRecord Sample(std::string_view name, std::string_view publicationId) const {
    state::BallotRecord ballot = SampleBallot(name, publicationId);
    ballot.flags = kind->flags;
    return ballot;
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

  // The kind of the ballots the test runs; EachKind sets it before SetUp.
  const KindTexts* kind = &kCfvTexts;
  Box box;
};

// The fixture F once for each kind of ballot:
//   using XTest = EachKind<BallotBoxTest>;
//   TEST_P(XTest, ...) { ... }
//   INSTANTIATE_TEST_SUITE_P(Kinds, XTest, ::testing::ValuesIn(kBallotKinds), KindName);
template <class F>
class EachKind : public F, public ::testing::WithParamInterface<const KindTexts*> {
 protected:
  EachKind() { this->kind = this->GetParam(); }
};

// The fixture F once for each kind and each case of a table (a Case has a name):
//   class XTest : public EachKindAndCase<BallotBoxTest, XCase> {};
//   TEST_P(XTest, ...) { const XCase& c = Case(); ... }
//   INSTANTIATE_TEST_SUITE_P(Cases, XTest, EachKindWith(kXCases), KindAndCaseName<XCase>);
template <class C>
using KindAndCase = std::tuple<const KindTexts*, C>;

template <class F, class C>
class EachKindAndCase : public F, public ::testing::WithParamInterface<KindAndCase<C>> {
 protected:
  EachKindAndCase() { this->kind = std::get<0>(this->GetParam()); }
  static const C& Case() { return std::get<1>(EachKindAndCase::GetParam()); }
};

template <class C, std::size_t N>
auto EachKindWith(const C (&cases)[N]) {
  return ::testing::Combine(::testing::ValuesIn(kBallotKinds), ::testing::ValuesIn(cases));
}

// The kind's word and the case's name, with letters and digits only.
template <class C>
std::string KindAndCaseName(const ::testing::TestParamInfo<KindAndCase<C>>& info) {
  std::string name = std::get<0>(info.param)->word + "_" + std::get<1>(info.param).name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// s with blanks added up to width characters; a longer s stays as it is.
inline std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

inline bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The UTF-8 form of a CP437 field.
inline std::string Utf8(std::string_view cp437) {
  return text::Cp437ToUtf8(cp437);
}

}  // namespace program_test

#endif  // TALLYRIX_TESTS_BALLOT_BOX_H_
