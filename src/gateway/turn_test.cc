// The turn of "tallyrix-mail run": what decides that a daemon's run ended whole, the lists
// of the spool, the lock with its mark, and turns that end badly (an aborted daemon run, a
// killed turn, an interrupted delivery) followed by one that ends well.
#include "gateway/mail_turn.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "gateway/turn_daemon.h"
#include "gateway/turn_lock.h"
#include "gateway/turn_spool.h"
#include "gateway/turn_test_box.h"

namespace gateway {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The given head line of every mail sent, sorted.
std::vector<std::string> HeadLines(const TurnTestBox& box, const std::string& field) {
  std::vector<std::string> lines;
  for (const std::string& text : box.SentTexts()) {
    const std::size_t at = text.find("\n" + field);
    if (at != std::string::npos) lines.push_back(text.substr(at + 1, text.find('\n', at + 1) - at));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(TurnDaemon, ARunEndedWholeOnlyWithItsStatusAndBothLines) {
  const std::string read = " - Outfile gelesen\r\n";
  const std::string closed = " schließe Logfile 01.03.2024  10:00:01\r\n";
  const struct {
    std::string console;
    bool whole;
  } cases[] = {
      {read + closed + "\ntallyrix-mail: exit status 0\n", true},
      {read + closed, true},  // a turn killed before it stored the status
      {read + closed + "\ntallyrix-mail: exit status 128\n", false},
      {read + closed + "\ntallyrix-mail: signal 15\n", false},
      {" * Programmabbruch: Konnte Outfile 'GWOUT.TXT' nicht öffnen!\n" + closed +
           "tallyrix-mail: exit status 0\n",
       false},
      {read + " * Programmabbruch: Abbruch durch Signal SIGTERM: 3 Mails\n" + closed, false},
      {closed + "tallyrix-mail: exit status 0\n", false},
      {read + "tallyrix-mail: exit status 0\n", false},
      {" < MId: x  - Outfile gelesen\n" + closed + "tallyrix-mail: exit status 0\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RunEndedWhole(c.console), c.whole) << c.console;
}

TEST(TurnSpool, ARunListKeepsNamesAndReasonsAndATornOneIsRefused) {
  const RunList list{"0001-7", {{"1.host:2,", ""}, {"2.host", "List-Id:\tfrom a list\n"}}};
  const std::string text = FormatRunList(list);
  RunList back;
  ASSERT_TRUE(ParseRunList(text, back));
  EXPECT_EQ(back.id, "0001-7");
  ASSERT_EQ(back.messages.size(), 2u);
  EXPECT_EQ(back.messages[0].name, "1.host:2,");
  EXPECT_EQ(back.messages[0].reason, "");
  EXPECT_EQ(back.messages[1].reason, "List-Id: from a list ");
  EXPECT_FALSE(ParseRunList(text.substr(0, text.size() - 1), back));
  EXPECT_FALSE(ParseRunList("", back));
}

// A daemon of a shell script, run in the box: the actions, then an empty INFILE and the
// console lines of a run that ended whole. @MAIL@ stands for tallyrix-mail.
void WriteDaemon(const TurnTestBox& box, std::string actions) {
  for (std::size_t at = actions.find("@MAIL@"); at != std::string::npos;
       at = actions.find("@MAIL@")) {
    actions.replace(at, 6, TALLYRIX_MAIL_BINARY);
  }
  box.dir().Write("daemon", "#!/bin/sh\n" + actions +
                                ": > GWIN.TXT\n"
                                "echo ' - Outfile gelesen'\n"
                                "echo ' schließe Logfile 01.03.2024  10:00:01'\n");
  std::filesystem::permissions(box.Join("daemon"), std::filesystem::perms::owner_all);
}

// The daemon tells every run in a file. In its first run it takes a second message into the
// inbox and starts a second turn, which finds the turn's lock held (the daemon holds it too)
// and leaves the mark.
TEST(Turn, AHeldLockLeavesAMarkAndTheHolderStartsAgain) {
  TurnTestBox box;
  box.Deliver("1.test", "anna@example.org", "Hilfe");
  {
    TurnLock held;
    ASSERT_EQ(TakeTurnLock(box.box(), held), TurnLockOutcome::kTaken);
    EXPECT_EQ(box.Turn(), 0) << box.Stderr();
    EXPECT_TRUE(TurnMarkSet(box.box()));
    EXPECT_EQ(box.InNew(), std::vector<std::string>{"1.test"});
    EXPECT_FALSE(std::filesystem::exists(box.box() + "/" + kTurnConsole));
    CloseTurnLock(held);
  }
  box.dir().Write("second.eml", "From: bert@example.org\nSubject: Hilfe\n\n");
  WriteDaemon(box, R"(echo "run $*" >> ../runs
if [ ! -e ../second-done ]; then
  touch ../second-done
  cp ../second.eml ../inbox/new/2.test
  @MAIL@ run --box "$PWD" --inbox ../inbox --from tallyrix@demo.example \
    --trust-unauthenticated --outbox ../outbox >/dev/null 2>&1
  echo "second turn $?" >> ../runs
fi
)");
  box.Turn("", "--tallyrix " + box.Join("daemon"));
  EXPECT_EQ(box.dir().Read("runs"),
            "run /oGWOUT.TXT /iGWIN.TXT -LOGTOSTDOUT\nsecond turn 0\n"
            "run /oGWOUT.TXT /iGWIN.TXT -LOGTOSTDOUT\n");
  EXPECT_EQ(box.InNew(), std::vector<std::string>{});
  EXPECT_EQ(box.InCur(), (std::vector<std::string>{"1.test:2,S", "2.test:2,S"}));
  EXPECT_FALSE(TurnMarkSet(box.box()));
}

// The daemon outlives its turn, killed while the daemon ran: the daemon keeps the turn's lock
// to its end, and the next turn takes its run by its console lines alone.
TEST(Turn, ADaemonThatOutlivesItsTurnKeepsTheLockAndItsRunIsCommitted) {
  TurnTestBox box;
  box.Deliver("1.test", "anna@example.org", "Hilfe");
  // In its first run it kills its turn and waits until the test has seen the lock held.
  WriteDaemon(box, R"(if [ ! -e ../killed ]; then
  touch ../killed
  kill -9 $PPID
  i=0
  while [ ! -e ../seen ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
fi
echo run >> ../runs
)");
  const std::string daemon = "--tallyrix " + box.Join("daemon");
  EXPECT_EQ(box.Turn("", daemon), 128 + SIGKILL);  // as the shell tells it
  EXPECT_EQ(box.InNew(), std::vector<std::string>{"1.test"});
  TurnLock lock;
  EXPECT_EQ(TakeTurnLock(box.box(), lock), TurnLockOutcome::kBusy);
  box.dir().Write("seen", "");
  for (int tries = 0; tries < 200 && TakeTurnLock(box.box(), lock) != TurnLockOutcome::kTaken;
       ++tries) {
    ::usleep(50000);
  }
  CloseTurnLock(lock);
  ClearTurnMark(box.box());
  EXPECT_EQ(box.Turn("", daemon), 0) << box.Stderr();
  EXPECT_NE(box.Stderr().find("committing the run of an earlier turn"), std::string::npos);
  EXPECT_EQ(box.InCur(), std::vector<std::string>{"1.test:2,S"});
  EXPECT_EQ(box.dir().Read("runs"), "run\nrun\n");
}

// A message passed over is seen too, and the turn says why; only the other is answered.
TEST(Turn, AMessagePassedOverGoesToCurWithItsReason) {
  TurnTestBox box;
  box.Deliver("1.test", "anna@example.org", "Hilfe");
  box.dir().Write("inbox/new/2.test",
                  "From: bert@example.org\nSubject: Abwesend\nAuto-Submitted: auto-replied\n\nx\n");
  EXPECT_EQ(box.Turn(), 0) << box.Stderr();
  EXPECT_EQ(box.InCur(), (std::vector<std::string>{"1.test:2,S", "2.test:2,S"}));
  EXPECT_NE(box.Stderr().find("2.test passed over: "), std::string::npos) << box.Stderr();
  for (const std::string& to : HeadLines(box, "To:")) {
    EXPECT_NE(to.find("anna@example.org"), std::string::npos);
  }
}

// Two members ask for the help text and a third for the list of help texts.
void DeliverThree(const TurnTestBox& box) {
  box.Deliver("1.test", "anna@example.org", "Hilfe");
  box.Deliver("2.test", "bert@example.org", "Hilfe");
  box.Deliver("3.test", "joerg@example.org", "Hilfe Liste");
}

// The recipients of the mails that a turn without trouble sends for DeliverThree, a line
// per mail.
std::vector<std::string> UntroubledRecipients() {
  TurnTestBox box;
  DeliverThree(box);
  EXPECT_EQ(box.Turn(), 0) << box.Stderr();
  return HeadLines(box, "To:");
}

void ExpectAnsweredOnce(const TurnTestBox& box, const std::vector<std::string>& recipients) {
  EXPECT_EQ(box.InNew(), std::vector<std::string>{});
  EXPECT_EQ(box.InCur(), (std::vector<std::string>{"1.test:2,S", "2.test:2,S", "3.test:2,S"}));
  EXPECT_EQ(HeadLines(box, "To:"), recipients);
  EXPECT_EQ(Count(box.dir().Read("box/TALLYRIX.LOG"), "Mails 3 gelesen"), 1u);
  EXPECT_EQ(TurnTestBox::Names(box.box() + "/SPOOL"), std::vector<std::string>{});
}

TEST(Turn, AnAbortedRunLeavesItsMessagesInNewAndTheNextTurnAnswersThemOnce) {
  const std::vector<std::string> recipients = UntroubledRecipients();
  ASSERT_GE(recipients.size(), 3u);
  TurnTestBox box;
  DeliverThree(box);
  // Every open of the daemon fails: it stops with " * Programmabbruch" and exits with 0.
  EXPECT_EQ(box.Turn("TALLYRIX_FAULT=open:1:EIO:lasting"), 1);
  EXPECT_NE(box.Stderr().find("did not end whole"), std::string::npos) << box.Stderr();
  EXPECT_EQ(box.InNew(), (std::vector<std::string>{"1.test", "2.test", "3.test"}));
  EXPECT_EQ(box.Sent(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(box.box() + "/" + kTurnInfile));
  EXPECT_EQ(box.Turn(), 0) << box.Stderr();
  ExpectAnsweredOnce(box, recipients);
}

TEST(Turn, ATurnKilledAfterTheDaemonsRunLosesNothingAndAnswersNothingTwice) {
  const std::vector<std::string> recipients = UntroubledRecipients();
  for (const char* point : {"after-daemon", "after-commit"}) {
    SCOPED_TRACE(point);
    TurnTestBox box;
    DeliverThree(box);
    EXPECT_EQ(box.Turn(std::string("TALLYRIX_MAIL_KILL=") + point), 99) << box.Stderr();
    EXPECT_EQ(box.InNew(), (std::vector<std::string>{"1.test", "2.test", "3.test"}));
    EXPECT_EQ(box.Sent(), std::vector<std::string>{});
    EXPECT_EQ(box.Turn(), 0) << box.Stderr();
    ExpectAnsweredOnce(box, recipients);
  }
}

// An earlier run that cannot be committed now waits, its messages in new/, and no other
// run of the daemon takes them meanwhile.
TEST(Turn, ARunThatCannotBeCommittedWaitsForTheNextTurn) {
  const std::vector<std::string> recipients = UntroubledRecipients();
  TurnTestBox box;
  DeliverThree(box);
  EXPECT_EQ(box.Turn("TALLYRIX_MAIL_KILL=after-daemon"), 99) << box.Stderr();
  box.dir().Write("box/SPOOL", "");  // a file where the spool should be
  EXPECT_EQ(box.Turn(), 1);
  EXPECT_NE(box.Stderr().find("cannot commit"), std::string::npos) << box.Stderr();
  EXPECT_EQ(box.InNew(), (std::vector<std::string>{"1.test", "2.test", "3.test"}));
  EXPECT_EQ(Count(box.dir().Read("box/TALLYRIX.LOG"), "Zusammenfassung"), 1u);
  std::filesystem::remove(box.box() + "/SPOOL");
  EXPECT_EQ(box.Turn(), 0) << box.Stderr();
  ExpectAnsweredOnce(box, recipients);
}

TEST(Turn, ADeliveryInterruptedMidwaySendsOnlyTheRest) {
  const std::vector<std::string> recipients = UntroubledRecipients();
  TurnTestBox box;
  DeliverThree(box);
  EXPECT_EQ(box.Turn("TALLYRIX_MAIL_KILL=mid-delivery"), 99) << box.Stderr();
  EXPECT_EQ(box.Sent().size(), 1u);
  EXPECT_EQ(box.InNew(), std::vector<std::string>{});
  EXPECT_EQ(box.Turn(), 0) << box.Stderr();
  ExpectAnsweredOnce(box, recipients);
}

}  // namespace
}  // namespace gateway
