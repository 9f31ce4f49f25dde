/*
 * Checks how a reply is prepared from an incoming mail, how a mail is cleared, and how the
 * placeholder words of a template line are filled in. The code under test works on the globals
 * replyMail, placeholderValues and ballotTable, which outlive a test, so the tests first put
 * leftovers there or clear them. Filling is checked twice: with hand-made lines, and with random
 * ones compared to FilledInTurn, a plain model on std::string.
 */
#include "state/mail_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dates/date_time.h"
#include "state/ballot_table.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace state {
namespace {

// No field is left empty and distribution is not the default 'N', so a field that is wrongly kept
// or not cleared shows up in a comparison.
MailRecord IncomingMail() {
  MailRecord in;
  text::Assign(in.id, std::string(40, 'I'));  // fills the field: no NUL
  text::Assign(in.refId, "R1@B");
  text::Assign(in.msgId, "<m1@b.maus.de>");
  text::Assign(in.refMsgId, "<m0@b.maus.de>");
  text::Assign(in.sender, "Anna Beispiel @ B");
  text::Assign(in.recipient, "Tallyrix @ HH2");
  text::Assign(in.subject, "CFV: Wahl");
  text::Assign(in.followupTo, "Poster");
  text::Assign(in.oText, "o");
  text::Assign(in.dateTime, "199708161200");
  text::Assign(in.group, "MAUS.INFO");
  text::Assign(in.programName, "Mailer");
  in.distribution = 'M';
  return in;
}

// Fixes the current time, because a reply carries the date, and sets each placeholder value to
// "old", so that a value which the tested call fails to reset is noticed.
class MailRecordTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TALLYRIX_NOW", "19970816123456", 1);
    dates::InitClock();
    for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
      text::Assign(placeholderValues[i], "old");
    }
  }
  // The clock is set up again once the variable is gone; otherwise the fixed time would stay in
  // force for tests that run later in the same process.
  void TearDown() override {
    ::unsetenv("TALLYRIX_NOW");
    dates::InitClock();
  }
};

TEST_F(MailRecordTest, PrepareReplyAnswersTheIncomingMail) {
  replyMail = IncomingMail();  // whatever the reply held before must go
  const MailRecord in = IncomingMail();
  PrepareReply(in);
  // The incoming id becomes the reference of the reply; its 40 characters fill both fields, so a
  // copy that kept room for a NUL would fail here.
  EXPECT_EQ(replyMail.refId.view(), std::string(40, 'I'));
  EXPECT_EQ(replyMail.refMsgId.view(), "<m1@b.maus.de>");
  EXPECT_EQ(replyMail.recipient.view(), "Anna Beispiel @ B");
  EXPECT_EQ(replyMail.subject.view(), "CFV: Wahl");
  EXPECT_EQ(replyMail.programName.view(), "Tallyrix 0.97ß"_cp);
  EXPECT_EQ(replyMail.distribution, 'N');
  for (auto field : {replyMail.id.view(), replyMail.msgId.view(), replyMail.sender.view(),
                     replyMail.followupTo.view(), replyMail.oText.view(), replyMail.dateTime.view(),
                     replyMail.group.view()}) {
    EXPECT_EQ(field, "");
  }
  EXPECT_EQ(PlaceholderValue(Placeholder::kAdresse).view(), "Anna Beispiel @ B");
  EXPECT_EQ(PlaceholderValue(Placeholder::kBetreff).view(), "CFV: Wahl");
  // The day comes from the pinned clock: 19970816 gives 16.08.1997.
  EXPECT_EQ(PlaceholderValue(Placeholder::kEingang).view(), "16.08.1997");
  for (auto ph : {Placeholder::kStimme, Placeholder::kEnde, Placeholder::kFehler,
                  Placeholder::kBerechtigung, Placeholder::kReplyTo, Placeholder::kZieladressen}) {
    EXPECT_TRUE(PlaceholderValue(ph).empty()) << kPlaceholderWords[static_cast<std::size_t>(ph)];
  }
}

// The parameter refers to the record being written. If that were emptied before its fields were
// read, recipient and refMsgId would come out empty.
TEST_F(MailRecordTest, PrepareReplyFromTheReplyItself) {
  replyMail = IncomingMail();
  PrepareReply(replyMail);
  EXPECT_EQ(replyMail.recipient.view(), "Anna Beispiel @ B");
  EXPECT_EQ(replyMail.refMsgId.view(), "<m1@b.maus.de>");
}

TEST_F(MailRecordTest, ClearMailEmptiesTheRecordAndEveryPlaceholder) {
  MailRecord mail = IncomingMail();
  ClearMail(mail);
  for (auto field :
       {mail.id.view(), mail.refId.view(), mail.msgId.view(), mail.refMsgId.view(),
        mail.sender.view(), mail.recipient.view(), mail.subject.view(), mail.followupTo.view(),
        mail.oText.view(), mail.dateTime.view(), mail.group.view(), mail.programName.view()}) {
    EXPECT_EQ(field, "");
  }
  EXPECT_EQ(mail.distribution, 'N');
  // The placeholder values belong to no record, yet clearing a mail must empty them too.
  for (const auto& value : placeholderValues) EXPECT_TRUE(value.empty());
}

TEST(FillPlaceholdersTest, ReplacesTheFirstOccurrenceOfEachSetWord) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"Re: #BETREFF / #BETREFF", "Re: CFV: Wahl / #BETREFF"},
      {"Fehler: #FEHLER", "Fehler: #FEHLER"},
      {"#ADRESSE schrieb am #EINGANG", "Anna @ B schrieb am 16.08.1997"},
      {"#EINGANG#ADRESSE", "16.08.1997Anna @ B"},
      {"keine Platzhalter", "keine Platzhalter"},
  };
  for (auto& value : placeholderValues) value = {};
  text::Assign(PlaceholderValue(Placeholder::kAdresse), "Anna @ B");
  text::Assign(PlaceholderValue(Placeholder::kEingang), "16.08.1997");
  text::Assign(PlaceholderValue(Placeholder::kBetreff), "CFV: Wahl");
  for (const Case& c : cases) {
    text::FixedText<256> line;
    text::Assign(line, c.line);
    FillPlaceholders(line);
    EXPECT_EQ(line.view(), c.expected) << c.line;
  }
}

// The filled line would be 1 + 30 + 1 = 32 characters; a capacity of 16 keeps the "[" and 15 of
// the "s", and the "]" is lost.
TEST(FillPlaceholdersTest, ALongerResultIsCutToTheLineCapacity) {
  for (auto& value : placeholderValues) value = {};
  text::Assign(PlaceholderValue(Placeholder::kStimme), std::string(30, 's'));
  text::FixedText<16> line;
  text::Assign(line, "[#STIMME]");
  FillPlaceholders(line);
  EXPECT_EQ(line.view(), "[" + std::string(15, 's'));
}

// The order of the words decides the result. "##ADRESSE" first becomes "#ENDE x", and the later
// turn of #ENDE makes "1.1.98 x" of it. In the last case 28 + 7 = 35 characters are cut to 32,
// leaving "#STI", which the turn of #STIMME no longer finds, although 28 + 2 would have fitted.
TEST(FillPlaceholdersTest, EachWordInTurnSeesWhatTheWordsBeforeItMade) {
  struct Case {
    std::string line;
    std::string adresse;
    std::string expected;
  };
  // #STIMME := "JA", #ENDE := "1.1.98"; #ADRESSE is replaced first.
  const Case cases[] = {
      {"#STIMME von #ADRESSE", "Anna", "JA von Anna"},
      {"#ADRESSE: #STIMME", "Bert #STIMME", "Bert JA: #STIMME"},  // the value's word first
      {"##ADRESSE", "ENDE x", "1.1.98 x"},                        // a "#" in front makes one
      {"# #ADRESSE #ENDE", "x", "# x 1.1.98"},
      // On the way the line overflows and loses #STIMME, which the end result would hold.
      {"#ADRESSE#STIMME", std::string(28, 'a'), std::string(28, 'a') + "#STI"},
  };
  for (const Case& c : cases) {
    for (auto& value : placeholderValues) value = {};
    text::Assign(PlaceholderValue(Placeholder::kAdresse), c.adresse);
    text::Assign(PlaceholderValue(Placeholder::kStimme), "JA");
    text::Assign(PlaceholderValue(Placeholder::kEnde), "1.1.98");
    text::FixedText<32> line;
    text::Assign(line, c.line);
    FillPlaceholders(line);
    EXPECT_EQ(line.view(), c.expected) << c.line;
  }
}

// Each word in turn replaced at its first occurrence in the line as it stands then, the
// line cut to its capacity after each.
std::string FilledInTurn(std::string line, std::size_t capacity,
                         const std::array<std::string, kPlaceholderCount>& values) {
  // A FixedText cuts an overlong line when it is assigned, so the model starts with the same cut.
  line.resize(std::min(line.size(), capacity));
  for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
    const std::size_t at = line.find(kPlaceholderWords[i]);
    if (values[i].empty() || at == std::string::npos) continue;
    line.replace(at, kPlaceholderWords[i].size(), values[i]);
    // Cutting inside the loop matters: a later word pushed over the edge must not be found any
    // more. The min keeps resize from padding a shorter line with NULs.
    line.resize(std::min(line.size(), capacity));
  }
  return line;
}

TEST(FillPlaceholdersTest, GivesWhatReplacingTheWordsInTurnGives) {
  // Lines and values built from words, pieces of words, "#"s and plain text.
  const std::vector<std::string> pieces = {
      "#ADRESSE", "#STIMME", "#ENDE", "#FEHLER", "#BETREFF", "#EINGANG", "#ZIELADRESSEN", "#",
      "ENDE",     "STIMME",  " ",     "abc",     "##",       "#REPLYTO", "#BERECHTIGUNG"};
  // The fixed seed gives the same lines in each run, so a failure can be repeated.
  std::mt19937 random(26);
  const auto compose = [&](std::size_t most) {
    std::string s;
    for (std::size_t n = random() % (most + 1); n > 0; --n) s += pieces[random() % pieces.size()];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    std::array<std::string, kPlaceholderCount> values;
    for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
      // A third of the values are empty, a third are "v", shorter than the words, and the rest are
      // up to three pieces, which can bring in new words or parts of them.
      values[i] = random() % 3 == 0 ? "" : random() % 2 == 0 ? "v" : compose(3);
      text::Assign(placeholderValues[i], values[i]);
    }
    const std::string source = compose(8);
    // Eight pieces of up to 13 characters make up to 104, so a source can overflow the 48 here
    // even before it is filled.
    text::FixedText<48> line;
    text::Assign(line, source);
    FillPlaceholders(line);
    ASSERT_EQ(line.view(), FilledInTurn(source, line.kCapacity, values)) << source;
  }
}

TEST(SetEligibilityTextTest, TextOfEachClass) {
  struct Case {
    Eligibility eligibility;
    std::string_view text;
  };
  // The last case, 5, lies just behind the five classes and must give an empty text.
  const Case cases[] = {
      {Eligibility::kAllUsers,
       "Abstimmungsberechtigt ist jeder, der eine PM an den Dämon schicken kann."_cp},
      {Eligibility::kMausNetUsers,
       "Abstimmungsberechtigt sind alle zahlenden User des MausNet."_cp},
      {Eligibility::kLocalUsers,
       "Abstimmungsberechtigt sind alle zahlenden User der lokalen MAUS."_cp},
      {Eligibility::kSysops,
       "Abstimmungsberechtigt sind alle im ISB aufgeführten Sysops des MausNet."_cp},
      {Eligibility::kOperators,
       "Abstimmungsberechtigt sind alle im ISB aufgeführten Betreiber des MausNet."_cp},
      {static_cast<Eligibility>(5), ""},
  };
  InitBallotTable();
  for (const Case& c : cases) {
    text::Assign(PlaceholderValue(Placeholder::kBerechtigung), "old");
    ballotTable[3].eligibility = c.eligibility;
    SetEligibilityText(3);
    EXPECT_EQ(PlaceholderValue(Placeholder::kBerechtigung).view(), c.text)
        << static_cast<int>(c.eligibility);
  }
  SetEligibilityText(kNoBallot);
  EXPECT_TRUE(PlaceholderValue(Placeholder::kBerechtigung).empty());
}

}  // namespace
}  // namespace state
