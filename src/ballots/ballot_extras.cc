/*
 * Reads the extra lines of a ballot text (acceptance rules, objection period, second call, start
 * day), turns them back into text and keeps them in a file beside the ballot's text file. AddExtra
 * takes one line at a time and returns an empty view when it is accepted, otherwise a phrase that
 * LineFaultText builds into a sentence. StoreExtras writes what ExtraLines formats, and ReadExtras
 * passes those lines to AddExtra again, so formatter and parser must be changed together. A 0 in a
 * day count or minimum means "not given", which is why the parser refuses a written 0.
 */
#include "ballots/ballot_extras.h"

#include "ballots/ballot_kind.h"
#include "config/config_value.h"
#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

namespace {

// These phrases continue a sentence: LineFaultText puts them after "ist nicht zulässig: " and adds
// the full stop, so they start small and end without one.
constexpr std::string_view kRuleForm =
    "sie hat nicht die Form 'Annahme: JA 2:1 NEIN' oder 'Annahme: JA 2:1 NEIN, mindestens 15'";
constexpr std::string_view kNumberFault = "die Zahlen müssen ganz und größer als 0 sein"_cp;
// The 16 is written out here and has to be changed together with kMaxRules.
constexpr std::string_view kTooManyRules = "es sind mehr als 16 Annahme-Zeilen";
constexpr std::string_view kObjectionForm = "sie hat nicht die Form 'Einspruchsfrist: 14 Tage'";
constexpr std::string_view kSecondCallForm =
    "sie hat nicht die Form 'Zweiter Aufruf: 7 Tage vor Ende'";
constexpr std::string_view kTwice = "diese Angabe steht schon einmal im Text";
constexpr std::string_view kStartedForm = "sie nennt kein Datum";

// The next word of rest (blanks before it skipped), rest := what follows it.
std::string_view NextWord(std::string_view& rest) {
  // From "JA 2:1 NEIN" it returns "JA" and leaves " 2:1 NEIN". At the end of the text it returns
  // an empty word, however often it is called. Word and rest are views into the caller's text,
  // which must outlive them.
  rest = text::TrimmedView(rest);
  // Without a blank find gives npos; the cap at the size makes the last word reach to the end and
  // keeps remove_prefix within the view.
  const std::size_t blank = std::min(rest.find(' '), rest.size());
  const std::string_view word = rest.substr(0, blank);
  rest.remove_prefix(blank);
  return word;
}

// A whole number above 0 that fills the word.
bool Positive(std::string_view word, std::uint16_t& n) {
  // n may already hold a parsed 0 when the result is FALSE, so callers must not use it then.
  return !word.empty() && config::ParseWord(word, n) && n > 0;
}

// An item as a rule names it: with or without its brackets.
bool ItemWord(std::string_view word, text::FixedText<8>& ident) {
  // "JA" and "[JA]" give the same ident. The limit of four characters is checked after the
  // brackets are gone, so "[ABCD]" passes and "[]" is refused as empty.
  if (word.size() >= 2 && word.front() == '[' && word.back() == ']') {
    word = text::TrimmedView(word.substr(1, word.size() - 2));
  }
  if (word.empty() || word.size() > 4) return false;
  text::Assign(ident, word);
  return true;
}

// "<n> Tage" + tail and nothing else, in any letter case, "Tag" for "Tage" too.
bool DaysBefore(std::string_view value, std::string_view tail, std::uint16_t& days,
                bool& numberBad) {
  std::string_view rest = value;
  const std::string_view number = NextWord(rest);
  const std::string_view unit = NextWord(rest);
  // The tail must match as a whole: with an empty tail "14 Tage vor Ende" is refused, and with
  // "vor Ende" so is a plain "14 Tage".
  if (number.empty() ||
      (text::CompareTextNoCase(unit, "Tage") != 0 && text::CompareTextNoCase(unit, "Tag") != 0) ||
      text::CompareTextNoCase(text::TrimmedView(rest), tail) != 0) {
    return false;
  }
  // A bad number still counts as the right form, so that the sender is told the real reason: "0
  // Tage" is a number fault, "2 Wochen" a form fault.
  numberBad = !Positive(number, days);
  return true;
}

// "JA 2:1 NEIN, mindestens 15" gives first JA, p 2, q 1, second NEIN and minimum 15. The rule is
// built in a local variable and appended as the last step, so a refused line leaves extras
// unchanged.
std::string_view AddRule(std::string_view value, BallotExtras& extras) {
  ResultRule rule;
  std::string_view rest = value;
  // The part after the comma is cut off first; otherwise the second item would be read as "NEIN,".
  const std::size_t comma = rest.find(',');
  std::string_view minimum;
  if (comma != std::string_view::npos) {
    minimum = text::TrimmedView(rest.substr(comma + 1));
    rest = rest.substr(0, comma);
  }
  const std::string_view first = NextWord(rest);
  const std::string_view ratio = NextWord(rest);
  const std::string_view second = NextWord(rest);
  const std::size_t colon = ratio.find(':');
  if (!text::TrimmedView(rest).empty() || colon == std::string_view::npos ||
      !ItemWord(first, rule.first) || !ItemWord(second, rule.second)) {
    return kRuleForm;
  }
  // Kept and not reported yet, because a form fault in the rest of the line goes first: "JA 0:1
  // NEIN, 15" is answered with the form.
  bool numbersOk =
      Positive(ratio.substr(0, colon), rule.p) && Positive(ratio.substr(colon + 1), rule.q);
  // A comma promises a minimum, so with nothing behind it the line is refused.
  if (comma != std::string_view::npos) {
    std::string_view tail = minimum;
    if (text::CompareTextNoCase(NextWord(tail), "mindestens") != 0) return kRuleForm;
    const std::string_view n = NextWord(tail);
    if (n.empty() || !text::TrimmedView(tail).empty()) return kRuleForm;
    numbersOk = numbersOk && Positive(n, rule.minimum);
  }
  if (!numbersOk) return kNumberFault;
  // Tested last, so the message about too many lines appears just for a rule that is otherwise
  // valid, and the write below stays inside the array.
  if (extras.ruleCount == kMaxRules) return kTooManyRules;
  extras.rules[extras.ruleCount++] = rule;
  return {};
}

std::string_view SetDays(std::string_view value, std::string_view tail, std::string_view form,
                         std::uint16_t& field) {
  std::uint16_t days = 0;
  bool numberBad = false;
  if (!DaysBefore(value, tail, days, numberBad)) return form;
  if (numberBad) return kNumberFault;
  // 0 shows that the period has not been given yet. A second line is refused and the first value
  // stays.
  if (field != 0) return kTwice;
  field = days;
  return {};
}

bool ItemExists(const state::BallotRecord& ballot, std::string_view ident) {
  for (const state::BallotItem& item : ballot.items) {
    // The list ends at the first empty ident, as in the other loops over items.
    if (item.ident.empty()) break;
    if (state::ItemIdent(item) == ident) return true;
  }
  return false;
}

}  // namespace

std::string_view DaysWord(std::uint16_t days) {
  return days == 1 ? " Tag" : " Tage";
}

std::string_view AddExtra(ExtraKeyword keyword, std::string_view value, BallotExtras& extras) {
  value = text::TrimmedView(value);
  switch (keyword) {
    case ExtraKeyword::kRule:
      return AddRule(value, extras);
    case ExtraKeyword::kObjection:
      return SetDays(value, "", kObjectionForm, extras.objectionDays);
    case ExtraKeyword::kSecondCall:
      return SetDays(value, "vor Ende", kSecondCallForm, extras.secondCallDays);
    // Unlike the two periods, a start day given again is not refused; the later line replaces it.
    case ExtraKeyword::kStarted: {
      dates::Date day;
      if (!dates::ParseDate(value, '.', day)) return kStartedForm;
      extras.startDay = dates::DayNumber(day);
      return {};
    }
  }
  // Reached for a value outside the enumeration, which is ignored without a fault.
  return {};
}

// Kept apart from AddRule, which sees one line and not the ballot's items. The first unknown item
// is named: if the ballot has JA but no NEIN, "JA 2:1 NEIN" gives "einen Abstimmungspunkt [NEIN]
// gibt es nicht", a phrase for LineFaultText.
std::string RuleFault(const ResultRule& rule, const state::BallotRecord& ballot) {
  for (const text::FixedText<8>* ident : {&rule.first, &rule.second}) {
    if (!ItemExists(ballot, ident->view())) {
      return std::string("einen Abstimmungspunkt [")
          .append(ident->view())
          .append("] gibt es nicht");
    }
  }
  return {};
}

std::string LineFaultText(std::string_view line, std::string_view fault) {
  return std::string("Die Zeile '")
      .append(text::TrimmedView(line))
      .append("' ist nicht zulässig: "_cp)
      .append(fault)
      .append(".");
}

// The reverse of AddRule: p 2, q 1 and minimum 15 become "JA 2:1 NEIN, mindestens 15", which
// AddRule reads back to the same rule.
std::string RuleText(const ResultRule& rule) {
  std::string s(rule.first.view());
  s.append(" ")
      .append(std::to_string(rule.p))
      .append(":")
      .append(std::to_string(rule.q))
      .append(" ")
      .append(rule.second.view());
  if (rule.minimum != 0) s.append(", mindestens ").append(std::to_string(rule.minimum));
  return s;
}

// Rules come first, in the order they were added, then the two periods. withStart is TRUE for the
// stored file, which must keep the start day, and FALSE for the summary in a mail.
std::vector<std::string> ExtraLines(const BallotExtras& extras, bool withStart) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < extras.ruleCount; ++i) {
    lines.push_back(std::string(kRuleWord).append(" ").append(RuleText(extras.rules[i])));
  }
  if (extras.objectionDays != 0) {
    lines.push_back(std::string(kObjectionWord)
                        .append(" ")
                        .append(std::to_string(extras.objectionDays))
                        .append(DaysWord(extras.objectionDays)));
  }
  if (extras.secondCallDays != 0) {
    lines.push_back(std::string(kSecondCallWord)
                        .append(" ")
                        .append(std::to_string(extras.secondCallDays))
                        .append(DaysWord(extras.secondCallDays))
                        .append(" vor Ende"));
  }
  if (withStart && extras.startDay != 0) {
    dates::Date day;
    // The start day is held as a day number and goes through a date to become text; AddExtra turns
    // it back.
    dates::DateFromDayNumber(extras.startDay, day);
    lines.push_back(
        std::string(kStartedWord).append(" ").append(dates::DateToString(day, '.').view()));
  }
  return lines;
}

text::FixedText<14> ExtrasFileOf(const state::BallotRecord& ballot) {
  text::FixedText<14> name;
  const std::string_view textFile = ballot.textFile.view();
  // "QZ_CFV00.TXT" gives "QZ_CFV00.REG". Without a dot rfind returns npos, the whole name is kept
  // and the ending is just added.
  text::Assign(name, textFile.substr(0, textFile.rfind('.')));
  text::Append(name, ".REG");
  return name;
}

// For callers that treat an unreadable file like a missing one; the log line is still written.
BallotExtras ReadExtras(const state::BallotRecord& ballot, std::string_view operation) {
  bool readable = true;
  return ReadExtras(ballot, operation, readable);
}

BallotExtras ReadExtras(const state::BallotRecord& ballot, std::string_view operation,
                        bool& readable) {
  readable = true;
  BallotExtras extras;
  // Without a text file there is no name to derive, so the ballot has no extras and this is no
  // error.
  if (ballot.textFile.empty()) return extras;
  const text::FixedText<14> name = ExtrasFileOf(ballot);
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) {
    // A missing file is the normal case of a ballot without extras. Only a file that exists and
    // cannot be opened makes readable FALSE, so the caller can tell "none" from "unknown".
    if (fileio::FileExists(name)) {
      readable = false;
      runlog::LogTagged(" * ", operation,
                        {"Datei '", name.view(), "' konnte nicht geöffnet werden!"_cp});
    }
    return extras;
  }
  static constexpr std::array<std::pair<ExtraKeyword, std::string_view>, 4> kWords = {{
      {ExtraKeyword::kRule, kRuleWord},
      {ExtraKeyword::kObjection, kObjectionWord},
      {ExtraKeyword::kSecondCall, kSecondCallWord},
      {ExtraKeyword::kStarted, kStartedWord},
  }};
  text::FixedText<256> line;
  while (!fileio::AtEnd(f)) {
    fileio::ReadLine(f, line);
    for (const auto& [keyword, word] : kWords) {
      // The words must match exactly at the start of the line, which holds for lines that
      // ExtraLines wrote with the same constants.
      if (line.view().starts_with(word)) {
        // The returned fault is dropped: a line that AddExtra refuses is left out and the others
        // still count.
        AddExtra(keyword, line.view().substr(word.size()), extras);
        break;
      }
    }
  }
  fileio::CloseFile(f);
  return extras;
}

bool StoreExtras(const state::BallotRecord& ballot, const BallotExtras& extras,
                 std::string_view operation) {
  // With no file name nothing can be stored, which is a success only if there was nothing to
  // store.
  if (ballot.textFile.empty()) return extras.Empty();
  const text::FixedText<14> name = ExtrasFileOf(ballot);
  // Having no extras is expressed by having no file, so an older one must go or ReadExtras would
  // bring its rules back.
  if (extras.Empty()) {
    // A failed delete is fine when the file was not there in the first place; just a file that
    // remains is an error.
    if (fileio::DeleteFile(name) || !fileio::FileExists(name)) return true;
    runlog::LogTagged(" * ", operation,
                      {"Datei '", name.view(), "' konnte nicht gelöscht werden!"_cp});
    return false;
  }
  const std::vector<std::string> lines = ExtraLines(extras, true);
  // The result of ReplaceFile is passed on to the caller, so a failure is both logged and
  // returned.
  const bool stored = fileio::ReplaceFile(name, [&lines](fileio::File f) {
    for (const std::string& line : lines) fileio::WriteLine(f, line);
    return true;
  });
  if (!stored) {
    runlog::LogTagged(" * ", operation,
                      {"Datei '", name.view(), "' konnte nicht gespeichert werden!"});
  }
  return stored;
}

}  // namespace ballots
