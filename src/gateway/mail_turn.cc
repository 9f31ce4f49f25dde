#include "gateway/mail_turn.h"

#include <string>
#include <vector>

#include "gateway/address_lists.h"
#include "gateway/mail_in.h"
#include "gateway/turn_daemon.h"
#include "gateway/turn_files.h"
#include "gateway/turn_kill.h"
#include "gateway/turn_lock.h"
#include "gateway/turn_spool.h"

namespace gateway {

namespace {

constexpr int kTurnDone = 0;
constexpr int kTurnLeftSome = 1;
constexpr int kTurnFailed = 2;

struct Turn {
  const GatewayOptions& options;
  AddressLists lists;
  std::string boxName;
  int lockFd = -1;

  std::string InBox(const char* name) const { return options.box + "/" + name; }
};

// Removes the files of a run that is over, its list last: while the list is there, a later
// turn still takes the run for one under way. The removal is on the disk before the spool
// entry can go, or a crash could bring back the list and the INFILE of a run delivered.
void ClearRunFiles(const Turn& turn) {
  RemoveFile(turn.InBox(kTurnInfile));
  RemoveFile(turn.InBox(kTurnOutfile));
  RemoveFile(turn.InBox(kTurnRunList));
  SyncPath(turn.options.box);
}

// Commit, then the messages to cur/. False when the commit failed: the run's files stay for
// the next turn to commit.
bool CommitRun(const Turn& turn, const RunList& list) {
  std::string error;
  if (!CommitToSpool(turn.options.box, list.id, turn.InBox(kTurnInfile), turn.InBox(kTurnRunList),
                     error)) {
    TurnMessage(error);
    return false;
  }
  KillPoint("after-commit");
  MoveToCur(turn.options.inbox, list);
  ClearRunFiles(turn);
  return true;
}

bool RunWasWhole(const Turn& turn) {
  std::string console;
  return PathExists(turn.InBox(kTurnInfile)) && ReadWholeFile(turn.InBox(kTurnConsole), console) &&
         RunEndedWhole(console);
}

// The run of an earlier turn that ended before its commit: committed when it ended whole,
// else forgotten, its messages left in new/ for this turn.
bool RecoverRun(const Turn& turn) {
  RunList list;
  if (!PathExists(turn.InBox(kTurnRunList))) {
    RemoveFile(turn.InBox(kTurnInfile));
    return true;
  }
  if (!ReadRunList(turn.InBox(kTurnRunList), list)) {
    TurnMessage("the list of an earlier run is torn: that run is not committed");
  } else if (SpoolEntryExists(turn.options.box, list.id)) {
    ClearRunFiles(turn);
    return true;
  } else if (RunWasWhole(turn)) {
    TurnMessage("committing the run of an earlier turn");
    return CommitRun(turn, list);
  } else {
    TurnMessage("the daemon's run of an earlier turn did not end whole: its INFILE is deleted");
  }
  ClearRunFiles(turn);
  return true;
}

std::vector<std::string> DaemonArguments(const GatewayOptions& options) {
  std::vector<std::string> arguments = {std::string("/o") + kTurnOutfile,
                                        std::string("/i") + kTurnInfile, "-LOGTOSTDOUT"};
  arguments.insert(arguments.end(), options.daemonOptions.begin(), options.daemonOptions.end());
  return arguments;
}

// The new messages through the daemon, committed when its run ended whole.
void RunNewMessages(Turn& turn, int& status) {
  const std::string inbox = turn.options.inbox;
  std::vector<std::string> names;
  if (!ListDirectory(inbox + "/new", names) || !PathExists(inbox + "/cur")) {
    TurnMessage(inbox + " is not a Maildir (new/ and cur/)");
    status = kTurnFailed;
    return;
  }
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(inbox + "/new/" + name);
  std::string outfile;
  std::vector<MessageFate> fates;
  ConvertMessages(turn.options, turn.lists, turn.boxName, paths, outfile, fates);

  RunList list{NewRunId(), {}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool taken = i < fates.size() && fates[i].taken;
    std::string reason = i < fates.size() ? fates[i].reason : "not converted";
    if (!taken && reason.empty()) reason = "passed over";
    list.messages.push_back({names[i], taken ? std::string() : reason});
  }
  RemoveFile(turn.InBox(kTurnConsole));
  RemoveFile(turn.InBox(kTurnInfile));
  if (!WriteFileDurably(turn.InBox(kTurnOutfile), outfile) ||
      !WriteFileDurably(turn.InBox(kTurnRunList), FormatRunList(list))) {
    TurnMessage("cannot write the OUTFILE " + turn.InBox(kTurnOutfile));
    ClearRunFiles(turn);
    status = kTurnFailed;
    return;
  }
  std::string error;
  if (!RunDaemon(DaemonProgram(turn.options), turn.options.box, DaemonArguments(turn.options),
                 turn.InBox(kTurnConsole), turn.lockFd, error)) {
    TurnMessage(error);
    ClearRunFiles(turn);
    status = kTurnLeftSome;
    return;
  }
  KillPoint("after-daemon");
  if (!RunWasWhole(turn)) {
    TurnMessage("the daemon's run did not end whole (see " + turn.InBox(kTurnConsole) +
                "): its INFILE is deleted, " + std::to_string(names.size()) +
                " messages stay in new/");
    ClearRunFiles(turn);
    status = kTurnLeftSome;
    return;
  }
  if (!CommitRun(turn, list)) status = kTurnLeftSome;
}

int OneTurn(Turn& turn) {
  int status = kTurnDone;
  // While an earlier run waits for its commit, its messages are still in new/: another run
  // of the daemon would answer them again.
  const bool recovered = RecoverRun(turn);
  const bool spoolRecovered = RecoverSpool(turn.options.box, turn.options.inbox);
  if (!recovered || !spoolRecovered) status = kTurnLeftSome;
  if (!DeliverSpool(turn.options, turn.lists, turn.boxName)) status = kTurnLeftSome;
  if (!recovered) return status;
  RunNewMessages(turn, status);
  if (status == kTurnFailed) return status;
  if (!DeliverSpool(turn.options, turn.lists, turn.boxName)) status = kTurnLeftSome;
  return status;
}

}  // namespace

int RunTurn(const GatewayOptions& options) {
  Turn turn{options, {}, {}, -1};
  std::string error;
  if (!LoadAddressLists(options.membersFile, options.boardsFile, options.allowFile, turn.lists,
                        error) ||
      !BoxNameFor(options.boxName, options.box, turn.boxName, error)) {
    TurnMessage(error);
    return kTurnFailed;
  }
  TurnLock lock;
  TurnLockOutcome outcome = TakeTurnLock(options.box, lock);
  int status = kTurnDone;
  while (outcome == TurnLockOutcome::kTaken) {
    ClearTurnMark(options.box);
    turn.lockFd = lock.fd;
    status = OneTurn(turn);
    UnlockTurn(lock);
    if (status == kTurnFailed || !TurnMarkSet(options.box)) break;
    outcome = RetakeTurnLock(lock);
  }
  if (outcome == TurnLockOutcome::kFailed) {
    TurnMessage("cannot lock " + options.box + "/" + kTurnLockFile);
    status = kTurnFailed;
  }
  CloseTurnLock(lock);
  return status;
}

}  // namespace gateway
