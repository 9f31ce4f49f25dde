#include "ballots/ballot_commands.h"
#include "ballots/ballot_access.h"

#include <cstddef>
#include <string>

#include "ballots/ballot_confirmation.h"
#include "ballots/ballot_extras.h"
#include "ballots/ballot_store.h"
#include "dates/date_time.h"
#include "dates/random.h"
#include "fileio/file_io.h"
#include "mail/answer_form.h"
#include "runlog/log.h"
#include "runlog/run_summary.h"
#include "runlog/program.h"
#include "state/address.h"
#include "state/eligibility.h"
#include "state/leader_table.h"
#include "state/settings.h"
#include "store/datafile.h"
#include "store/infile_writer.h"
#include "store/leader_list.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

KeySource keySource = dates::NewBallotKey;

namespace {

using FileName = text::FixedText<14>;

text::FixedText<256>& Fehler() {
  return state::PlaceholderValue(state::Placeholder::kFehler);
}

// The error template with "#FEHLER" := reason; the outcome line is the caller's.
void AnswerError(const KindProperties& kind, const state::MailRecord& mail,
                 std::string_view reason) {
  text::Assign(Fehler(), reason);
  mail::DoAnswerForm(&mail, kind.templates.error);
}

void Refuse(const KindProperties& kind, const state::MailRecord& mail, std::string_view reason,
            std::string_view logLine) {
  AnswerError(kind, mail, reason);
  runlog::LogLine(logLine);
}

// The sender's entry in the vote-leader table, or kNoLeader.
std::size_t LeaderEntry(std::string_view sender) {
  std::size_t entry = state::kNoLeader;
  return store::FindLeader(sender, entry) ? entry : state::kNoLeader;
}

bool MayCreate(const KindProperties& kind, std::string_view sender) {
  switch (kind.creatorRule) {
    case CreatorRule::kLocalWhenAllowed:
      return state::settings.allowLocalCfvs && state::IsLocalAddress(sender);
    case CreatorRule::kMayCreateCfo:
      return MayCreateCfo(sender);
  }
  return false;
}

// The ballots of the kind that have not ended: those of the sender, and those of all
// senders who are no vote leaders (his among them).
struct OpenBallots {
  std::uint16_t sender = 0;
  std::uint16_t others = 0;
};

OpenBallots CountOpenBallots(const KindProperties& kind, std::string_view sender) {
  OpenBallots open;
  for (const state::BallotRecord& ballot : state::ballotTable) {
    if (ballot.IsFree() || KindOf(ballot) != kind.kind) continue;
    if (ballot.state == state::BallotState::kEnded) continue;
    if (text::CompareAddresses(ballot.initiator.view(), sender) == 0) ++open.sender;
    if (LeaderEntry(ballot.initiator) == state::kNoLeader) ++open.others;
  }
  return open;
}

// A sender who is no vote leader cannot fill the table: beyond a limit of the kind his
// creation is refused with the error template naming it. FALSE when it was refused.
bool WithinOpenLimits(const KindProperties& kind, const state::MailRecord& mail) {
  if (kind.openLimitPerSender == nullptr) return true;
  const KindLifecycleTexts& texts = kind.lifecycle;
  const OpenBallots open = CountOpenBallots(kind, mail.sender);
  const std::uint16_t perSender = state::settings.*kind.openLimitPerSender;
  const std::uint16_t others = state::settings.*kind.openLimitOthers;
  auto refuse = [&](std::string_view text, std::uint16_t limit, std::string_view log) {
    Refuse(kind, mail, std::string(text).append(std::to_string(limit)).append(texts.openLimitTail),
           log);
    return false;
  };
  if (open.sender >= perSender) {
    return refuse(texts.openLimitSender, perSender, texts.openLimitSenderLog);
  }
  if (open.others >= others) return refuse(texts.openLimitOthers, others, texts.openLimitOthersLog);
  return true;
}

std::string FullTableText(const KindProperties& kind) {
  return std::string("Es laufen schon ")
      .append(std::to_string(state::kBallotSlots))
      .append(kind.lifecycle.fullTable)
      .append(runlog::kProgramName)
      .append(" nicht gleichzeitig verwalten.");
}

// A free slot filled with the presets of a new ballot of the kind.
void InitNewBallot(const KindProperties& kind, const state::MailRecord& mail,
                   state::BallotRecord& ballot) {
  ballot = state::BallotRecord{};
  text::Assign(ballot.name, BallotNameOf(mail.subject));
  text::Assign(ballot.initiator, mail.sender);
  text::Assign(ballot.queriesTo, mail.sender);
  ballot.eligibility = kind.newPreset;
  ballot.flags = kind.kindFlags;
  ballot.votesPerVoter = state::kVotesNotGiven;
  ballot.endDate = {};
  ballot.state = state::BallotState::kCreated;
}

// The files of a ballot being created, and which of them this command made. The names are
// kept here, as a creation that cannot be stored frees the slot that holds them.
struct NewFiles {
  fileio::File text = nullptr;
  FileName textFile;
  FileName voteFile;
  bool textCreated = false;
  bool voteCreated = false;
};

void LogFileNotCreated(const KindProperties& kind, std::string_view what, std::string_view file) {
  runlog::LogTagged(" * ", kind.operations.create,
                    {"Datei für "_cp, what, file, "' konnte nicht angelegt werden!"});
}

// A ballot lives on without the files that cannot be created; a number that no file got
// stays with the ballot all the same, so no later ballot shares it.
NewFiles CreateBallotFiles(const KindProperties& kind, state::BallotRecord& ballot) {
  NewFiles files;
  FileName base;
  if (MakeBallotFileName(kind.kind, base)) {
    text::Assign(ballot.textFile, base);
    text::Append(ballot.textFile, ".TXT");
    text::Assign(ballot.voteFile, base);
    text::Append(ballot.voteFile, ".VOT");
  }
  // The name was free a moment ago; never truncate a text that appeared since.
  files.textCreated = !ballot.textFile.empty() &&
                      fileio::CreateFile(files.text, ballot.textFile, fileio::Access::kWriteOnly,
                                         fileio::CreateKind::kCreateNew);
  if (files.textCreated) {
    runlog::TraceTagged(kind.operations.create, {"Datei für "_cp, kind.lifecycle.textFileWord,
                                                 ballot.textFile, "' wurde angelegt"});
  } else {
    LogFileNotCreated(kind, kind.lifecycle.textFileWord, ballot.textFile);
  }
  fileio::File vote = nullptr;
  files.voteCreated = !ballot.voteFile.empty() &&
                      fileio::CreateFile(vote, ballot.voteFile, fileio::Access::kWriteOnly,
                                         fileio::CreateKind::kReplace);
  fileio::CloseFile(vote);
  if (!files.voteCreated) LogFileNotCreated(kind, "Stimmzählung '"_cp, ballot.voteFile);
  files.textFile = ballot.textFile;
  files.voteFile = ballot.voteFile;
  return files;
}

// Undoes a creation: the files made for it are gone.
void RemoveNewFiles(const KindProperties& kind, NewFiles& files) {
  fileio::CloseFile(files.text);
  if (files.textCreated) DeleteBallotFile(kind.operations.create, files.textFile);
  if (files.voteCreated) DeleteBallotFile(kind.operations.create, files.voteFile);
}

// ... and its slot is free again.
void DiscardNewBallot(const KindProperties& kind, state::BallotRecord& ballot, NewFiles& files) {
  RemoveNewFiles(kind, files);
  ballot.name[0] = '\0';
}

// FALSE when the text did not reach the file whole: a ballot is never confirmed with a
// text cut short.
bool CloseTextFile(const KindProperties& kind, NewFiles& files) {
  if (files.text == nullptr) return true;
  const bool written = fileio::CloseFile(files.text);
  runlog::TraceTagged(kind.operations.create, {"Datei geschlossen"});
  if (!written) {
    runlog::LogTagged(" * ", kind.operations.create,
                      {"Datei für "_cp, kind.lifecycle.textFileWord, files.textFile,
                       "' konnte nicht geschrieben werden!"});
  }
  return written;
}

// A one-time vote leader's right ends with his first ballot of a kind that uses it up.
void UseUpLeader(const KindProperties& kind, std::size_t entry) {
  if (!kind.usesUpOneTimeLeader || entry == state::kNoLeader) return;
  if (state::leaderTable[entry].source == state::LeaderSource::kOneTime) store::RemoveLeader(entry);
}

// The reply whose body is the confirmation of the slot's ballot.
void Confirm(const state::MailRecord& mail, std::size_t slot, std::string_view heading,
             bool emptyLineAfterHeading, const ParseFlags& flags) {
  state::PrepareReply(mail);
  BeginShortReply();
  store::WriteMailLine(heading);
  if (emptyLineAfterHeading) store::EndMailLine();
  WriteCfvToInfile(slot, flags);
  store::EndMail();
}

// The copy of a ballot that a change parses into: everything the text sets is reset.
state::BallotRecord ChangePresets(const KindProperties& kind, const state::BallotRecord& ballot,
                                  bool fromLeader) {
  state::BallotRecord copy = ballot;
  copy.eligibility = fromLeader ? kind.changePresetLeader : kind.changePresetOther;
  // A stopped ballot keeps its second call published, also under a new text.
  copy.flags = kind.kindFlags | (ballot.flags & state::kFlagSecondCallSent);
  copy.votesPerVoter = state::kVotesNotGiven;
  copy.endDate = {};
  text::Assign(copy.group, "");
  text::Assign(copy.resultTo, "");
  text::Assign(copy.key, "");
  return copy;
}

// What became of a change's new text file.
enum class ChangeOutcome : std::uint8_t {
  kRejected,   // the text failed the checks
  kWrongKey,   // the text did not give the ballot's key
  kNotStored,  // it could not take the old one's place
  kChanged,
};

void RefuseUnreplacedText(const KindProperties& kind, const state::MailRecord& mail,
                          const state::BallotRecord& ballot) {
  AnswerError(kind, mail, kind.lifecycle.changeNotStored);
  runlog::LogTagged(
      " * ", kind.operations.change,
      {kind.lifecycle.textFileWord, ballot.textFile, "' konnte nicht ersetzt werden!"});
}

}  // namespace

bool CheckCfv(BallotKind kind, const state::BallotRecord& ballot, const ParseFlags& flags) {
  bool ok = true;
  const dates::Date& end = ballot.endDate;
  const bool tooShort =
      IsDuration(end) ? end.day < kMinimumDays
                      : dates::DayNumber(end) < dates::DayNumber(dates::Today()) + kMinimumDays;
  if (tooShort) {
    text::Assign(Fehler(), std::string(PropertiesOf(kind).lifecycle.minimumRunTime)
                               .append(std::to_string(kMinimumDays))
                               .append(" Tage laufen."));
    ok = false;
  }
  if (flags.tooManyItems) {
    text::Assign(Fehler(), std::string("Sie haben zu viele Abstimmungspunkte angegeben (Maximum: ")
                               .append(std::to_string(state::kBallotItems))
                               .append(")."));
    ok = false;
  }
  if (!flags.badIdent.empty()) {
    Fehler() = flags.badIdent;
    ok = false;
  }
  // A limit of 0 would refuse every vote that names an item.
  if (ballot.votesPerVoter == 0) {
    text::Assign(Fehler(), "Die Zahl der Stimmen pro Wähler muss mindestens 1 sein."_cp);
    ok = false;
  }
  if (!flags.badExtra.empty()) {
    Fehler() = flags.badExtra;
    ok = false;
  }
  return ok;
}

bool MayCreateCfo(std::string_view sender) {
  if (!state::IsLocalAddress(sender)) return true;
  const std::size_t at = sender.find('@');
  if (at == std::string_view::npos) return false;
  std::string_view name = sender.substr(0, at);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return state::IstZahler(name);
}

void DoNewCfv(BallotKind kindId, state::MailRecord& mail) {
  const KindProperties& kind = PropertiesOf(kindId);
  const KindLifecycleTexts& texts = kind.lifecycle;
  state::PrepareReply(mail);
  const std::size_t entry = LeaderEntry(mail.sender);
  if (entry == state::kNoLeader && !MayCreate(kind, mail.sender)) {
    mail::DoAnswerForm(&mail, mail::kNotLeaderTemplate);
    runlog::LogLine(texts.notEntitledLog);
    return;
  }
  if (BallotNameOf(mail.subject).empty() || FindCfv(kindId, mail.subject) != state::kNoBallot) {
    Refuse(kind, mail, texts.nameTaken, texts.nameTakenLog);
    return;
  }
  if (entry == state::kNoLeader && !WithinOpenLimits(kind, mail)) return;
  const std::size_t slot = state::FreeBallotSlot();
  if (slot == state::kNoBallot) {
    Refuse(kind, mail, FullTableText(kind), texts.fullTableLog);
    return;
  }
  const TableCopy before = state::ballotTable;
  state::BallotRecord& ballot = state::ballotTable[slot];
  InitNewBallot(kind, mail, ballot);
  NewFiles files = CreateBallotFiles(kind, ballot);
  const ParseFlags flags = ReadCfv(kindId, mail, ballot, files.text, entry);
  if (!CheckCfv(kindId, ballot, flags)) {
    mail::DoAnswerForm(&mail, kind.templates.error);
    DiscardNewBallot(kind, ballot, files);
    runlog::LogLine("   falsche oder unvollständige Angaben"_cp);
    return;
  }
  // A ballot without a key would open its commands to every mail with an empty "Key:".
  if (ballot.key.empty() && !keySource(ballot.key)) {
    DiscardNewBallot(kind, ballot, files);
    AnswerError(kind, mail,
                "Es konnte kein Schlüssel erzeugt werden; bitte später noch einmal versuchen."_cp);
    runlog::LogTagged(" * ", kind.operations.create, {"kein Schlüssel erzeugt"_cp});
    return;
  }
  // Also without extras: a side file that an older ballot of the number left goes.
  if (!CloseTextFile(kind, files) || !StoreExtras(ballot, flags.extras, kind.operations.create)) {
    DiscardNewBallot(kind, ballot, files);
    AnswerError(kind, mail, kNotStored);
    return;
  }
  // The table goes back on a failure, and with it the file names.
  const text::FixedText<14> extrasFile = ExtrasFileOf(ballot);
  if (!StoreOrRefuse(kind, mail, before, kind.operations.create, ballot.name)) {
    RemoveNewFiles(kind, files);
    if (!flags.extras.Empty()) DeleteBallotFile(kind.operations.create, extrasFile);
    return;
  }
  // Only now: a creation that was not stored leaves the leader his right.
  UseUpLeader(kind, entry);
  Confirm(mail, slot, texts.accepted, true, flags);
  runlog::Count(runlog::Tally::kBallotCreated);
  runlog::LogLine(texts.createdLog, ballot.name, "");
}

void DoChangeCfv(BallotKind kindId, state::MailRecord& mail) {
  const KindProperties& kind = PropertiesOf(kindId);
  const KindLifecycleTexts& texts = kind.lifecycle;
  const std::size_t slot = FindForCommand(kindId, mail);
  if (slot == state::kNoBallot) return;
  state::BallotRecord& ballot = state::ballotTable[slot];
  if (ballot.state == state::BallotState::kRunning) {
    Refuse(kind, mail, texts.changeRunning, texts.changeRunningLog);
    return;
  }
  if (ballot.state == state::BallotState::kEnded) {
    Refuse(kind, mail, texts.changeEnded, texts.changeEndedLog);
    return;
  }
  const std::size_t entry = LeaderEntry(mail.sender);
  state::BallotRecord copy = ChangePresets(kind, ballot, entry != state::kNoLeader);
  // The new text waits beside the old one until the changed record is stored, so that
  // neither is ever stored without the other.
  fileio::Replacement text;
  if (!fileio::BeginReplacement(text, ballot.textFile)) {
    // These lines name the ballot, not the new file.
    runlog::LogTagged(" * ", kind.operations.change,
                      {"temporäre Datei für "_cp, kind.lifecycle.textFileWord, ballot.name,
                       "' konnte nicht angelegt werden!"});
    return;
  }
  runlog::TraceTagged(
      kind.operations.change,
      {"temporäre Datei für "_cp, kind.lifecycle.textFileWord, ballot.name, "' wurde angelegt"});
  const ParseFlags flags = ReadCfv(kindId, mail, copy, text.file, entry);
  ChangeOutcome outcome = ChangeOutcome::kChanged;
  if (!CheckCfv(kindId, copy, flags)) {
    outcome = ChangeOutcome::kRejected;
  } else if (!(copy.key == ballot.key)) {
    outcome = ChangeOutcome::kWrongKey;
  } else if (!fileio::CompleteReplacement(text)) {
    outcome = ChangeOutcome::kNotStored;
  }
  runlog::TraceTagged(kind.operations.change, {"temporäre Datei geschlossen"_cp});
  switch (outcome) {
    case ChangeOutcome::kRejected:
      fileio::AbortReplacement(text);
      mail::DoAnswerForm(&mail, kind.templates.error);
      runlog::LogLine("   falsche oder unvollständige Angaben"_cp);
      return;
    case ChangeOutcome::kWrongKey:
      fileio::AbortReplacement(text);
      Refuse(kind, mail, kWrongKey, kWrongKeyLog);
      return;
    case ChangeOutcome::kNotStored:
      RefuseUnreplacedText(kind, mail, ballot);
      return;
    case ChangeOutcome::kChanged:
      break;
  }
  // The extras go first, and the old ones back should the rest of the change fail.
  const BallotExtras oldExtras = ReadExtras(ballot, kind.operations.change);
  if (!StoreExtras(ballot, flags.extras, kind.operations.change)) {
    fileio::AbortReplacement(text);
    AnswerError(kind, mail, kind.lifecycle.changeNotStored);
    return;
  }
  const TableCopy before = state::ballotTable;
  ballot = copy;
  if (!StoreOrRefuse(kind, mail, before, kind.operations.change, ballot.name)) {
    fileio::AbortReplacement(text);
    StoreExtras(ballot, oldExtras, kind.operations.change);
    return;
  }
  if (!fileio::CommitReplacement(text)) {
    // The stored record would describe a text that is not in place: the old one goes back,
    // and should that fail too, the next store of the run (the last one at its end) does.
    state::ballotTable = before;
    store::WriteDatafile();
    StoreExtras(ballot, oldExtras, kind.operations.change);
    RefuseUnreplacedText(kind, mail, ballot);
    return;
  }
  Confirm(mail, slot, texts.changed, false, flags);
  runlog::LogLine(texts.changedLog);
}

void DoDeleteCfv(BallotKind kindId, state::MailRecord& mail) {
  const KindProperties& kind = PropertiesOf(kindId);
  const KindLifecycleTexts& texts = kind.lifecycle;
  const std::size_t slot = FindForCommand(kindId, mail);
  if (slot == state::kNoBallot) return;
  const bool keyGiven = ReadKeyLines(slot);
  const state::BallotRecord& ballot = state::ballotTable[slot];
  if (!keyGiven) {
    ShortReply({kWrongKey}, kWrongKeyLog);
    return;
  }
  if (ballot.state == state::BallotState::kRunning) {
    ShortReply({texts.deleteRunning, "", texts.deleteStopHint}, texts.deleteRunningLog);
    return;
  }
  // The files go only once the stored table no longer names them.
  const state::BallotRecord deleted = ballot;
  const TableCopy before = state::ballotTable;
  state::RemoveBallot(slot);
  if (!StoreOrRefuse(kind, mail, before, kind.operations.remove, deleted.name)) return;
  runlog::Count(runlog::Tally::kBallotRemoved);
  runlog::LogLine(texts.deletedLog, deleted.name, "");
  DeleteBallotFile(kind.operations.remove, deleted.textFile);
  DeleteBallotFile(kind.operations.remove, deleted.voteFile);
  if (!deleted.textFile.empty()) DeleteBallotFile(kind.operations.remove, ExtrasFileOf(deleted));
  BeginShortReply();
  store::WriteMailLine(texts.deleted);
  store::EndMail();
}

}  // namespace ballots
