/*
 * Reads the text of a ballot from a mail body and fills a ballot record from it. Each line is
 * either a keyword line, which sets a field, or a free line, which is copied to the text file and
 * searched for items in square brackets. What depends on the whole text follows after the last
 * line: the rules are checked against the items, open fields get defaults, and the board rule is
 * applied. Problems don't stop the reading; they are logged or collected in the ParseFlags that
 * the caller gets back.
 */
#include "ballots/ballot_text.h"
#include "ballots/ballot_access.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ballots/item_ident.h"
#include "config/config_value.h"
#include "dates/date_time.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "state/address.h"
#include "state/leader_table.h"
#include "state/settings.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

namespace {

// What a line sets; kNone marks a free line, which belongs to the ballot's own text.
enum class Keyword : std::uint8_t {
  kKey,
  kGroup,
  kQueriesTo,
  kResultTo,
  kType,
  kVotesPerVoter,
  kEligibility,
  kLastVote,
  kRunTime,
  kRule,
  kObjection,
  kSecondCall,
  kNone,
};

struct KeywordRow {
  Keyword keyword;
  std::string_view word;
  // CFO: a keyword only in a text from a vote leader.
  bool addressKeyword;
};

// In the order in which they are tried.
constexpr std::array<KeywordRow, 12> kKeywords = {{
    {Keyword::kKey, "Key:", false},
    {Keyword::kGroup, "Gruppe:", false},
    {Keyword::kQueriesTo, "Rückfragen an:"_cp, true},
    {Keyword::kResultTo, "Auswertung an:", true},
    {Keyword::kType, "Abstimmungstyp:", false},
    {Keyword::kVotesPerVoter, "Stimmen pro Wähler:"_cp, false},
    {Keyword::kEligibility, "Abstimmungsberechtigt:", false},
    {Keyword::kLastVote, "Letzte Stimmabgabe:", false},
    {Keyword::kRunTime, "Laufzeit:", false},
    {Keyword::kRule, kRuleWord, false},
    {Keyword::kObjection, kObjectionWord, false},
    {Keyword::kSecondCall, kSecondCallWord, false},
}};

// The first word found in the line decides.
struct ClassEntry {
  std::string_view word;
  state::Eligibility eligibility;
};
// The order settles lines with several words: "Alle Sysops des MausNet" holds three of them and
// means kSysops, because "Sysop" is tried before "MausNet" and "Alle". "Alle" must stay last, or
// it would win over the narrower classes.
constexpr std::array<ClassEntry, 5> kClassWords = {{
    {"lokal", state::Eligibility::kLocalUsers},
    {"Betreiber", state::Eligibility::kOperators},
    {"Sysop", state::Eligibility::kSysops},
    {"MausNet", state::Eligibility::kMausNetUsers},
    {"Alle", state::Eligibility::kAllUsers},
}};

struct UnitWord {
  std::string_view word;
  std::uint32_t days;
};
// A month is a flat 30 days, whatever the calendar says.
constexpr std::array<UnitWord, 3> kUnits = {{{"Tag", 1}, {"Woche", 7}, {"Monat", 30}}};

// A decimal number of 16 bits behind optional blanks; an empty text is 0.
bool Number(std::string_view s, std::uint16_t& value) {
  if (text::TrimmedView(s).empty()) {
    value = 0;
    return true;
  }
  return config::ParseWord(s, value);
}

// One parse: the mail's line buffer is read line by line, the record filled in place.
struct Parser {
  const KindProperties& kind;
  const state::MailRecord& mail;
  state::BallotRecord& ballot;
  // May be null; the lines are then still parsed, but no text is written.
  fileio::File textFile;
  bool fromLeader;
  ParseFlags flags;
  bool endSet = false;
  std::size_t itemCount = 0;
  IdentLogBudget logBudget{kind.operations.read};
  // The rule lines as written, to name one whose items the text turns out not to have.
  std::array<text::FixedText<256>, kMaxRules> ruleLines{};

  Keyword Classify(std::string_view line, std::string_view& value) const {
    for (const KeywordRow& row : kKeywords) {
      // A skipped row makes the line fall through to kNone, so it stays visible as part of the
      // ballot's text instead of vanishing.
      if (row.addressKeyword && kind.addressKeywordsForLeadersOnly && !fromLeader) continue;
      std::size_t position = 0;
      if (!text::MatchCommand(row.word, line, position)) continue;
      // value is what follows the word, leading blank included: "Laufzeit: 14 Tage" gives " 14
      // Tage". It is left unset when no keyword matches.
      value = line.substr(position + row.word.size());
      return row.keyword;
    }
    return Keyword::kNone;
  }

  void LogProblem(std::string_view prefix, std::string_view problem, std::string_view what) {
    runlog::LogTag(prefix, kind.operations.read);
    runlog::LogLine(problem, what, "");
  }

  void SetType(std::string_view line) {
    // Bits are only added, so several type lines add up and the bit that marks a CFO is left
    // alone.
    if (text::PosNoCase("OMOV", line) != text::kNotFound) ballot.flags |= state::kFlagOmov;
    if (text::PosNoCase("Personenwahl", line) != text::kNotFound) {
      ballot.flags |= state::kFlagPersonenwahl;
    }
  }

  void SetVotesPerVoter(std::string_view value) {
    // An empty value is stored as 0 by Number, while one that is no 16-bit number counts as not
    // given.
    if (!Number(value, ballot.votesPerVoter)) ballot.votesPerVoter = state::kVotesNotGiven;
  }

  void SetEligibility(std::string_view line) {
    // The class for a line in which none of the words is found.
    ballot.eligibility = state::Eligibility::kMausNetUsers;
    for (const ClassEntry& c : kClassWords) {
      if (text::PosNoCase(c.word, line) == text::kNotFound) continue;
      ballot.eligibility = c.eligibility;
      break;
    }
    // Where the kind asks for it, a sender who is no leader can't open the ballot beyond the local
    // users. forcedLocal tells the caller that the class was changed.
    if (kind.leaderRuleForClass && !fromLeader &&
        ballot.eligibility != state::Eligibility::kLocalUsers) {
      ballot.eligibility = state::Eligibility::kLocalUsers;
      flags.forcedLocal = true;
    }
  }

  // Both end lines: the first valid one counts.
  bool EndAlreadySet(std::string_view line) {
    if (endSet) LogProblem(" * ", "mehrfache Laufzeitangabe: ", line);
    return endSet;
  }

  void SetLastVote(std::string_view line, std::string_view value) {
    if (EndAlreadySet(line)) return;
    dates::Date date;
    if (!dates::ParseDate(value, '.', date)) {
      LogProblem(" * ", "ungültige Datumsangabe: "_cp, value);
      // endSet stays false here, so a later valid end line can still count, and without one the
      // default applies.
      return;
    }
    ballot.endDate = date;
    endSet = true;
  }

  // "zwei Wochen" and "14Tage" count 0 days, which the check rejects.
  static std::uint32_t Count(std::string_view number) {
    std::uint16_t count = 0;
    return Number(number, count) ? count : 0;
  }

  std::uint32_t RunTimeDays(std::string_view value) {
    // The caller has trimmed value, so a blank found here separates number and unit. "14" has none
    // and counts as 14 days.
    const std::size_t blank = value.find(' ');
    if (blank == std::string_view::npos) {
      LogProblem(" ! ", "Zeiteinheit fehlt - rechne mit Tagen", "");
      return Count(value);
    }
    const std::string_view unit = text::TrimmedView(value.substr(blank + 1));
    for (const UnitWord& u : kUnits) {
      // "2 Wochen" gives 2 * 7 = 14. The largest product, 65535 * 30 = 1966050, fits the 32 bits
      // easily.
      if (text::MatchCommand(u.word, unit)) return Count(value.substr(0, blank)) * u.days;
    }
    LogProblem(" * ", "falsche Zeiteinheit: ", unit);
    return 0;
  }

  void SetRunTime(std::string_view line, std::string_view value) {
    if (EndAlreadySet(line)) return;
    // Kept in 32 bits until it is capped: "3000 Monate" is 90000 days and is stored as 65535,
    // where a plain cast would leave 24464.
    const std::uint32_t days = RunTimeDays(value);
    if (kind.traceRunTime) {
      runlog::TraceTagged(kind.operations.read, {"setzte Laufzeit"});
    }
    // A count beyond the field stops at its largest value rather than wrapping to a short one.
    ballot.endDate = DurationDate(static_cast<std::uint16_t>(std::min<std::uint32_t>(days, 65535)));
    // Set even for 0 days, so that ApplyDefaults doesn't replace a faulty running time with the
    // default and hide it.
    endSet = true;
  }

  void CollectItems(std::string_view rest) {
    std::string_view ident;
    std::string_view from;
    // NextBracket moves rest forward on each call, so one line can give several items. The length
    // is judged first, then the ident's form, then whether there is room; a faulty ident thus
    // takes no place in the list.
    for (Bracket b; (b = NextBracket(rest, ident, from)) != Bracket::kNone;) {
      if (b == Bracket::kTooLong) {
        logBudget.Log(" * ", "Kennung zu lang: ", from);
      } else if (const std::string_view fault = IdentFault(ident); !fault.empty()) {
        NoteBadIdent(from, fault);
      } else if (itemCount < state::kBallotItems) {
        state::BallotItem& item = ballot.items[itemCount++];
        text::Assign(item.ident, ident);
        item.result = 0.0f;
      } else {
        // The items already collected stay; the flag leaves it to the caller to judge a text with
        // too many.
        logBudget.Log(" * ", "zu viele Abstimmungspunkte: ", from);
        flags.tooManyItems = true;
      }
    }
  }

  // The first identifier that cannot be an item refuses the text; the reason names it as
  // it was written.
  void NoteBadIdent(std::string_view from, std::string_view fault) {
    if (!flags.badIdent.empty()) return;
    // from must hold the complete bracket, as it does when called from CollectItems. For "[x]
    // Text" open is 0 and "]" is at 2, so 2 - 0 + 1 = 3 characters give "[x]".
    const std::size_t open = from.find('[');
    const std::string_view written = from.substr(open, from.find(']') - open + 1);
    text::Assign(flags.badIdent, std::string("Die Kennung ")
                                     .append(written)
                                     .append(" ist nicht zulässig: "_cp)
                                     .append(fault)
                                     .append("."));
  }

  void FreeLine(std::string_view line) {
    if (textFile != nullptr) fileio::WriteLine(textFile, line);
    CollectItems(line);
    // Keeps an empty ident behind the last item as the end mark, renewed after each free line. A
    // full list has no room for it, so readers must also stop at kBallotItems.
    if (itemCount < state::kBallotItems) text::Assign(ballot.items[itemCount].ident, "");
  }

  // The first line that cannot be used refuses the text, named as it was written.
  void SetExtra(ExtraKeyword keyword, std::string_view line, std::string_view value) {
    // The count before the call is the index that a new rule gets. A higher count afterwards shows
    // that one was added, and its line is kept at the same index, so ruleLines and extras.rules
    // run in parallel.
    const std::size_t rule = flags.extras.ruleCount;
    const std::string_view fault = AddExtra(keyword, value, flags.extras);
    if (!fault.empty()) {
      NoteBadExtra(line, fault);
    } else if (flags.extras.ruleCount > rule) {
      text::Assign(ruleLines[rule], line);
    }
  }

  void NoteBadExtra(std::string_view line, std::string_view fault) {
    if (flags.badExtra.empty()) text::Assign(flags.badExtra, LineFaultText(line, fault));
  }

  // Items may follow their rules in the text, so the rules are checked once it is read.
  void CheckRules() {
    // The loop needn't stop at the first fault, because NoteBadExtra keeps the first one it was
    // given, including one noted while reading.
    for (std::size_t i = 0; i < flags.extras.ruleCount; ++i) {
      const std::string fault = RuleFault(flags.extras.rules[i], ballot);
      if (!fault.empty()) NoteBadExtra(ruleLines[i].view(), fault);
    }
  }

  void HandleLine(std::string_view line) {
    std::string_view value;
    switch (Classify(line, value)) {
      case Keyword::kKey:
        AssignKey(ballot.key, value);
        break;
      case Keyword::kGroup:
        // A later line replaces an earlier one here, unlike the result recipients below, which are
        // collected.
        text::Assign(ballot.group, text::TrimmedView(value));
        break;
      case Keyword::kQueriesTo:
        text::Assign(ballot.queriesTo, text::TrimmedView(value));
        break;
      case Keyword::kResultTo:
        // Several lines make one comma-separated list: "A" and then "B" give "A, B", the form that
        // NextRecipient takes apart and AddressTo trims.
        if (!ballot.resultTo.empty()) text::Append(ballot.resultTo, ", ");
        text::Append(ballot.resultTo, text::TrimmedView(value));
        break;
      case Keyword::kType:
        SetType(line);
        break;
      case Keyword::kVotesPerVoter:
        SetVotesPerVoter(text::TrimmedView(value));
        break;
      case Keyword::kEligibility:
        SetEligibility(line);
        break;
      case Keyword::kLastVote:
        SetLastVote(line, text::TrimmedView(value));
        break;
      case Keyword::kRunTime:
        SetRunTime(line, text::TrimmedView(value));
        break;
      case Keyword::kRule:
        SetExtra(ExtraKeyword::kRule, line, value);
        break;
      case Keyword::kObjection:
        SetExtra(ExtraKeyword::kObjection, line, value);
        break;
      case Keyword::kSecondCall:
        SetExtra(ExtraKeyword::kSecondCall, line, value);
        break;
      case Keyword::kNone:
        FreeLine(line);
        break;
    }
  }

  // The defaults of a text that left the end, the board or the result recipients open.
  void ApplyDefaults() {
    // defaultTimeout is a pointer to a member of the settings, so each kind names its own default.
    // It is stored as a running time, which becomes a date when the ballot starts.
    if (!endSet) ballot.endDate = DurationDate(state::settings.*kind.defaultTimeout);
    std::string_view copyTo;
    if (kind.groupRule == GroupRule::kOneBoard) {
      if (ballot.group.empty()) ballot.group = state::settings.defaultGrpCfos;
      // With one board for the kind, the copy address applies even if the text names a board. In
      // the other branch it applies only if the text left the board open.
      copyTo = state::settings.copyToCfos.view();
    } else if (ballot.group.empty()) {
      // The board depends on the class of voters, which is why this has to wait until the whole
      // text is read.
      ballot.group = state::DefaultGroup(ballot.eligibility);
      copyTo = state::CopyTo(ballot.eligibility).view();
    }
    if (ballot.resultTo.empty()) {
      // The initiator must already be in the record, as nothing in the parser fills it. The copy
      // address is added only to this default, not to recipients that the text names.
      text::Assign(ballot.resultTo, ballot.initiator);
      if (!copyTo.empty()) {
        text::Append(ballot.resultTo, ", ");
        text::Append(ballot.resultTo, copyTo);
      }
    }
  }

  // A non-leader's CFO is published in its own board only as a local ballot.
  void ApplyBoardRule() {
    if (!kind.boardRule || fromLeader) return;
    // The default board needs no restriction. The comparison relies on ApplyDefaults having filled
    // an empty group, which would otherwise look like a board of the sender's own.
    if (text::CompareTextNoCase(ballot.group, state::settings.defaultGrpCfos) == 0) return;
    // A local sender keeps the board but loses the wider class; any other sender keeps the class
    // but loses the board. A flag is set for either change, so the caller can tell.
    if (state::IsLocalAddress(mail.sender)) {
      if (ballot.eligibility == state::Eligibility::kLocalUsers) return;
      ballot.eligibility = state::Eligibility::kLocalUsers;
      flags.forcedLocal = true;
    } else {
      ballot.group = state::settings.defaultGrpCfos;
      flags.groupReset = true;
    }
  }
};

}  // namespace

// The reverse of the lookup in SetEligibility, from the same table, so the word it gives is one
// that the parser understands. A class without a row gives an empty view.
std::string_view ClassWord(state::Eligibility eligibility) {
  for (const ClassEntry& c : kClassWords) {
    if (c.eligibility == eligibility) return c.word;
  }
  return {};
}

dates::Date DurationDate(std::uint16_t days) {
  // Packs a running time into a date field: 14 days become day 14 of the marker year and month. It
  // is no calendar date, so test with IsDuration before calculating with it.
  return {state::kDurationYear, state::kDurationMonth, days};
}

bool IsDuration(const dates::Date& endDate) {
  return endDate.year == state::kDurationYear;
}

// Fills the caller's record in place, including when the flags report a fault, so the caller must
// look at the flags before using it. Fields that no line and no default sets keep the values they
// came with.
ParseFlags ReadCfv(BallotKind kind, const state::MailRecord& mail, state::BallotRecord& ballot,
                   fileio::File textFile, std::size_t leaderEntry) {
  Parser parser{PropertiesOf(kind), mail, ballot, textFile, leaderEntry != state::kNoLeader, {}};
  // FreeLine writes the end mark only when there is a free line; without this, a text made up of
  // keyword lines would keep items that the record held before.
  text::Assign(ballot.items[0].ident, "");
  mail::BodyReader body = mail::BeginBody();
  for (std::string_view line; body.Next(line);) parser.HandleLine(line);
  parser.logBudget.Finish();
  // The order matters: the rules need the complete item list, and the board rule needs the class
  // and the group after the defaults.
  parser.CheckRules();
  parser.ApplyDefaults();
  parser.ApplyBoardRule();
  return parser.flags;
}

}  // namespace ballots
