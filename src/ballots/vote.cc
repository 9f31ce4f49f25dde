#include "ballots/vote.h"
#include "ballots/ballot_access.h"

#include <cstdint>
#include <string>

#include "ballots/item_ident.h"
#include "ballots/vote_count.h"
#include "ballots/vote_line.h"
#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "mail/answer_form.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "runlog/run_summary.h"
#include "state/address.h"
#include "state/ballot_table.h"
#include "state/eligibility.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

namespace {

// What the body of one vote mail has shown so far.
struct VoteScan {
  bool valid = true;
  bool stopScan = false;
  std::uint32_t itemCount = 0;
};

text::FixedText<256>& Value(state::Placeholder placeholder) {
  return state::PlaceholderValue(placeholder);
}

// Whether the sender may vote on the ballot; box := the box where a Sysop's or Betreiber's
// right was found.
bool IsEntitled(const state::BallotRecord& ballot, std::string_view sender,
                text::FixedText<8>& box) {
  switch (static_cast<state::Eligibility>(state::ClassIndex(ballot.eligibility))) {
    case state::Eligibility::kAllUsers:
      return true;
    case state::Eligibility::kMausNetUsers:
      return state::IsMausNetAddress(sender);
    case state::Eligibility::kLocalUsers:
      return state::IsLocalAddress(sender);
    case state::Eligibility::kSysops:
      return state::IsSysop(sender, false, box);
    case state::Eligibility::kOperators:
      return state::IsSysop(sender, true, box);
  }
  return false;
}

void Refuse(VoteScan& scan, std::string_view reason) {
  text::Assign(Value(state::Placeholder::kFehler), reason);
  scan.stopScan = true;
  scan.valid = false;
}

// One identifier in brackets: an item of the ballot, chosen once unless the ballot is on
// persons, and within the number of votes a voter may give.
void TakeIdentifier(std::size_t slot, std::string_view ident, VoteScan& scan) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  text::FixedText<256>& vote = Value(state::Placeholder::kStimme);
  if (!IsBallotItem(slot, ident)) {
    Refuse(scan, std::string(ident).append(" ist kein gültiger Abstimmungspunkt."_cp));
    return;
  }
  // Also refuses an identifier that is part of one chosen before ("A" after "AB").
  if ((ballot.flags & state::kFlagPersonenwahl) == 0 &&
      text::PosNoCase(ident, vote.view()) != text::kNotFound) {
    Refuse(scan, "Sie haben zwei sich gegenseitig ausschließende Punkte gewählt."_cp);
    return;
  }
  if (++scan.itemCount > ballot.votesPerVoter) {
    Refuse(scan, "Sie haben mehr Punkte gewählt, als bei dieser Abstimmung zugelassen sind."_cp);
    return;
  }
  if (!vote.empty()) text::Append(vote, ", ");
  text::Append(vote, ident);
}

// Every bracket pair of the line, from left to right.
void ScanLine(std::size_t slot, std::string_view rest, VoteScan& scan, IdentLogBudget& log) {
  std::string_view ident;
  std::string_view from;
  for (Bracket b; (b = NextBracket(rest, ident, from)) != Bracket::kNone;) {
    if (b == Bracket::kTooLong) {
      log.Log(" * ", "Kennung zu lang: ", from);
    } else {
      TakeIdentifier(slot, ident, scan);
    }
  }
}

// The body, with the ":" of each line kept, until a line has refused the vote.
void ScanBody(std::string_view operation, std::size_t slot, VoteScan& scan) {
  IdentLogBudget log{operation};
  mail::BodyReader body = mail::BeginBody();
  for (std::string_view line; !scan.stopScan && body.Next(line);) {
    ScanLine(slot, body.raw.view(), scan, log);
  }
  log.Finish();
  if (Value(state::Placeholder::kStimme).empty()) {
    text::Assign(Value(state::Placeholder::kFehler),
                 "Sie haben keinen Abstimmungspunkt angegeben.");
    scan.valid = false;
  }
}

void Answer(const state::MailRecord& mail, std::string_view templateName,
            std::string_view outcome) {
  mail::DoAnswerForm(&mail, templateName);
  runlog::LogLine(outcome);
}

// A vote that is not in the vote file would not be counted, so it is not confirmed.
void RefuseUnsaved() {
  BeginShortReply();
  store::WriteMailLine("Ihre Stimme konnte nicht gespeichert werden und wird nicht gezählt."_cp);
  store::WriteMailLine("Bitte stimmen Sie später noch einmal ab."_cp);
  store::EndMail();
  runlog::LogLine("   Stimme nicht gespeichert");
}

// The date and time of a vote for a running ballot. A stamp that is there but names no
// instant would give a line that the count passes over; the vote is taken as written now.
VoteStamp StampOfVote(std::string_view operation, const state::MailRecord& mail) {
  const VoteStamp stamp = StampOf(mail);
  if (!stamp.fromMail && !mail.dateTime.empty()) {
    runlog::LogTagged(" ! ", operation,
                      {"ungültiger Datumsstempel '"_cp, mail.dateTime,
                       "', gewertet mit Datum und Zeit des Laufs"_cp});
  }
  return stamp;
}

}  // namespace

bool IsBallotItem(std::size_t slot, std::string_view ident) {
  for (const state::BallotItem& item : state::ballotTable[slot].items) {
    if (item.ident.empty()) return false;
    if (!ident.empty() && state::ItemIdent(item) == ident) return true;
  }
  return false;
}

VoteStamp StampOf(const state::MailRecord& mail) {
  VoteStamp stamp;
  stamp.fromMail = dates::ParseValidTimestamp(mail.dateTime, stamp.date, stamp.time);
  if (!stamp.fromMail) {
    stamp.date = dates::Today();
    stamp.time = dates::Now();
  }
  return stamp;
}

bool IsInTime(const state::BallotRecord& ballot, const VoteStamp& stamp) {
  return dates::DayNumber(stamp.date) <= dates::DayNumber(ballot.endDate);
}

bool SaveVote(std::size_t slot, const state::MailRecord& mail, const VoteStamp& stamp,
              std::string_view box, std::string_view vote) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const std::string_view operation = PropertiesOf(KindOf(ballot)).operations.saveVote;
  ballots::VoteLine line;
  ballots::FormatVoteLine(stamp.date, stamp.time, ballots::HasBoxColumn(ballot.eligibility), box,
                          mail.sender, vote, line);
  // The line is in the file before the caller confirms it: one write, no buffering.
  const fileio::KeptAppend append = fileio::AppendToKeptFile(ballot.voteFile, line);
  if (append.opened) {
    runlog::TraceTagged(operation, {"Votefile '", ballot.voteFile, "' geöffnet"_cp});
  }
  if (append.closed) runlog::TraceTagged(operation, {"Datei geschlossen"});
  const bool saved = append.appended;
  if (!saved) {
    runlog::LogTagged(" * ", operation,
                      {"Votefile '", ballot.voteFile, "' konnte nicht geschrieben werden!"});
  }
  return saved;
}

void CloseVoteFiles() {
  for (const state::BallotRecord& ballot : state::ballotTable) {
    if (ballot.IsFree()) continue;
    const fileio::KeptClose closed = fileio::CloseKeptFile(ballot.voteFile);
    if (closed == fileio::KeptClose::kNotKept) continue;
    const std::string_view operation = PropertiesOf(KindOf(ballot)).operations.saveVote;
    if (closed == fileio::KeptClose::kFailed) {
      runlog::LogTagged(" * ", operation,
                        {"Votefile '", ballot.voteFile, "' konnte nicht geschrieben werden!"});
    }
    runlog::TraceTagged(operation, {"Datei geschlossen"});
  }
  // The file of a ballot that left the table went with it; anything else kept goes now.
  fileio::CloseKeptFiles();
}

namespace {

// The opening of a vote and of a withdrawal: the running ballot the subject names, and the
// mail's stamp in time for it. Otherwise the not-found or timeout answer, and kNoBallot.
std::size_t RunningBallotInTime(BallotKind kind, std::string_view operation,
                                state::MailRecord& mail, VoteStamp& stamp) {
  const KindProperties& properties = PropertiesOf(kind);
  state::PrepareReply(mail);
  std::size_t slot = FindCfv(kind, mail.subject);
  bool expired = false;
  if (slot != state::kNoBallot) {
    const state::BallotRecord& ballot = state::ballotTable[slot];
    text::Assign(Value(state::Placeholder::kEnde), dates::DateToString(ballot.endDate, '.'));
    text::Assign(Value(state::Placeholder::kReplyTo), ballot.queriesTo);
    if (ballot.state != state::BallotState::kRunning) {
      // A ballot not yet started still holds its running time, whose day number is 0.
      expired = dates::DayNumber(ballot.endDate) < dates::DayNumber(dates::Today());
      slot = state::kNoBallot;
    }
  }
  if (slot == state::kNoBallot) {
    if (expired) {
      if (operation == properties.operations.vote) runlog::Count(runlog::Tally::kVoteLate);
      Answer(mail, properties.templates.timeout, properties.control.voteExpiredLog);
    } else {
      AnswerNotFound(kind, mail);
    }
    return state::kNoBallot;
  }
  // Also while the ballot still runs, after its last voting day, for the votes in time that
  // the network still brings.
  stamp = StampOfVote(operation, mail);
  if (!IsInTime(state::ballotTable[slot], stamp)) {
    if (operation == properties.operations.vote) runlog::Count(runlog::Tally::kVoteLate);
    Answer(mail, properties.templates.timeout, properties.control.voteExpiredLog);
    return state::kNoBallot;
  }
  return slot;
}

// "zum CFV "Name"", as the replies about a voter's vote name the ballot.
std::string OfBallot(std::size_t slot) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  return std::string("zum ")
      .append(PropertiesOf(KindOf(ballot)).word)
      .append(" \"")
      .append(ballot.name.view())
      .append("\"");
}

std::string DateAndTime(std::uint32_t day, std::uint32_t seconds) {
  dates::Date date;
  dates::DateFromDayNumber(day, date);
  const dates::Time time{static_cast<std::uint16_t>(seconds / 3600),
                         static_cast<std::uint16_t>(seconds / 60 % 60),
                         static_cast<std::uint16_t>(seconds % 60)};
  return std::string(dates::DateToString(date, '.').view())
      .append(" um ")
      .append(dates::TimeToString(time, ':').view());
}

}  // namespace

void DoWithdrawVote(BallotKind kind, state::MailRecord& mail) {
  const KindProperties& properties = PropertiesOf(kind);
  VoteStamp stamp;
  const std::size_t slot = RunningBallotInTime(kind, properties.operations.withdraw, mail, stamp);
  if (slot == state::kNoBallot) return;
  text::FixedText<8> box;
  IsEntitled(state::ballotTable[slot], mail.sender, box);
  const VoterLine line = CountedLineOf(slot, mail.sender, box);
  const std::string ofBallot = OfBallot(slot);
  if (line.kind == VoterLine::kUnreadable) {
    ShortReply({"Ihre Stimme kann zur Zeit nicht nachgesehen werden; sie wird weiter gezählt."_cp,
                "Bitte versuchen Sie es später noch einmal."_cp},
               "   Votefile nicht lesbar");
    return;
  }
  if (line.kind != VoterLine::kVote) {
    const std::string what =
        line.kind == VoterLine::kNone
            ? std::string("Von Ihnen ist keine Stimme ").append(ofBallot).append(" gespeichert;")
            : std::string("Ihre Stimme ").append(ofBallot).append(" ist schon zurückgezogen;"_cp);
    ShortReply({what, "es gibt nichts zurückzuziehen."_cp}, "   keine Stimme zurückzuziehen"_cp);
    return;
  }
  if (!SaveVote(slot, mail, stamp, box, kWithdrawal)) {
    ShortReply({"Ihre Stimme konnte nicht zurückgezogen werden und wird weiter gezählt."_cp,
                "Bitte versuchen Sie es später noch einmal."_cp},
               "   Zurückziehen nicht gespeichert"_cp);
    return;
  }
  const std::string end(dates::DateToString(state::ballotTable[slot].endDate, '.').view());
  ShortReply(
      {std::string("Ihre Stimme ")
           .append(ofBallot)
           .append(" ist zurückgezogen und wird nicht gezählt."_cp),
       std::string("Sie können bis einschließlich "_cp).append(end).append(" wieder abstimmen;"_cp),
       "dann zählt Ihre neue Stimme."_cp},
      "   Stimme zurückgezogen"_cp);
}

namespace {

// What the count takes of the voter, as the lines of the reply to his query.
void WriteVoterLine(const VoterLine& line) {
  const std::string when = DateAndTime(line.day, line.seconds);
  switch (line.kind) {
    case VoterLine::kUnreadable:
      store::WriteMailLine(
          "Sie kann zur Zeit nicht nachgesehen werden; bitte fragen Sie später noch einmal."_cp);
      break;
    case VoterLine::kNone:
      store::WriteMailLine("Von Ihnen ist keine Stimme gespeichert.");
      break;
    case VoterLine::kWithdrawn:
      store::WriteMailLine(std::string("Sie haben sie am ")
                               .append(when)
                               .append(" zurückgezogen; sie wird nicht gezählt."_cp));
      break;
    case VoterLine::kVote:
      if (line.vote == kNotEntitledVote) {
        store::WriteMailLine(
            "Sie ist nicht gezählt, da Sie bei dieser Abstimmung nicht abstimmungsberechtigt sind."_cp);
      } else if (line.vote.starts_with('*')) {
        store::WriteMailLine(
            "Sie ist ungültig und wird für keinen Punkt gezählt: Sie nannte einen Punkt, den"_cp);
        store::WriteMailLine(
            "die Abstimmung nicht hat, mehr Punkte als erlaubt, einen Punkt doppelt oder"_cp);
        store::WriteMailLine("keinen; die Antwort auf Ihre Stimme nannte den Grund."_cp);
      } else {
        store::WriteMailLine(std::string("Gezählt wird: "_cp).append(line.vote));
      }
      store::WriteMailLine(std::string("Abgegeben am ").append(when).append("."));
      break;
  }
}

}  // namespace

void DoQueryVote(BallotKind kind, state::MailRecord& mail) {
  const std::size_t slot = FindForCommand(kind, mail);
  if (slot == state::kNoBallot) return;
  text::FixedText<8> box;
  IsEntitled(state::ballotTable[slot], mail.sender, box);
  const VoterLine line = CountedLineOf(slot, mail.sender, box);
  BeginShortReply();
  store::WriteMailLine(std::string("Ihre Stimme ").append(OfBallot(slot)).append(":"));
  store::EndMailLine();
  WriteVoterLine(line);
  store::EndMail();
  runlog::LogLine("   Stimme abgefragt");
}

void DoVote(BallotKind kind, state::MailRecord& mail) {
  const KindProperties& properties = PropertiesOf(kind);
  VoteStamp stamp;
  const std::size_t slot = RunningBallotInTime(kind, properties.operations.vote, mail, stamp);
  if (slot == state::kNoBallot) return;

  state::SetEligibilityText(slot);
  text::FixedText<8> box;
  const bool entitled = IsEntitled(state::ballotTable[slot], mail.sender, box);
  VoteScan scan;
  if (entitled) ScanBody(properties.operations.vote, slot, scan);
  text::FixedText<256>& vote = Value(state::Placeholder::kStimme);
  if (entitled && scan.valid) {
    if (SaveVote(slot, mail, stamp, box, vote)) {
      runlog::Count(runlog::Tally::kVoteCounted);
      Answer(mail, properties.templates.voteOk, "   Stimme gezählt"_cp);
    } else {
      RefuseUnsaved();
    }
  } else if (entitled) {
    text::Assign(vote, kInvalidVote);
    SaveVote(slot, mail, stamp, box, vote);
    runlog::Count(runlog::Tally::kVoteInvalid);
    Answer(mail, properties.templates.voteError, "   Stimme ungültig"_cp);
  } else {
    text::Assign(vote, kNotEntitledVote);
    SaveVote(slot, mail, stamp, box, vote);
    runlog::Count(runlog::Tally::kVoteNotEntitled);
    Answer(mail, properties.templates.noAccess, "   Absender nicht abstimmungsberechtigt");
  }
}

}  // namespace ballots
