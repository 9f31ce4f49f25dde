/*
 * Turns the command line into a GatewayOptions in one pass and then checks it as a whole.
 * ParseGatewayOptions takes the subcommand from argv[1], looks each option up in kOptions and
 * stores its value through the row's member pointer; arguments without two dashes are collected in
 * files. Complete runs last, because a missing or doubled choice shows only once all arguments are
 * read. Failures go through Fail, which leaves the reason in error; options may then be partly
 * filled.
 */
#include "gateway/gateway_options.h"

#include <charconv>
#include <string_view>

namespace gateway {

namespace {

// Which subcommands take an option: i(n), o(ut), r(un).
struct OptionRow {
  std::string_view name;
  // Letters as LetterOf returns them: "or" lets out and run take the option and makes in refuse
  // it.
  const char* takenBy;
  std::string GatewayOptions::*text;  // nullptr: a flag or a number
  bool GatewayOptions::*flag;
};

// A row sets at most one of the two member pointers. --max-per-recipient sets neither, and the
// parser writes the number of such a row to maxPerRecipient, so a second number option would need
// a target of its own.
constexpr OptionRow kOptions[] = {
    {"--from", "ior", &GatewayOptions::from, nullptr},
    {"--authserv-id", "ir", &GatewayOptions::authservId, nullptr},
    {"--trust-unauthenticated", "ir", nullptr, &GatewayOptions::trustUnauthenticated},
    {"--accept-spf", "ir", nullptr, &GatewayOptions::acceptSpf},
    {"--members", "ior", &GatewayOptions::membersFile, nullptr},
    {"--box-name", "ior", &GatewayOptions::boxName, nullptr},
    {"--boards", "or", &GatewayOptions::boardsFile, nullptr},
    {"--allow", "or", &GatewayOptions::allowFile, nullptr},
    {"--max-per-recipient", "or", nullptr, nullptr},
    {"--outbox", "or", &GatewayOptions::outbox, nullptr},
    {"--sendmail", "or", &GatewayOptions::sendmail, nullptr},
    {"--box", "r", &GatewayOptions::box, nullptr},
    {"--inbox", "r", &GatewayOptions::inbox, nullptr},
    {"--tallyrix", "r", &GatewayOptions::tallyrix, nullptr},
};

char LetterOf(Subcommand s) {
  switch (s) {
    case Subcommand::kIn:
      return 'i';
    case Subcommand::kOut:
      return 'o';
    case Subcommand::kRun:
      return 'r';
    case Subcommand::kNone:
      break;
  }
  // No takenBy holds "?", so without a subcommand no option would be accepted.
  return '?';
}

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// What each subcommand needs besides its options' own checks.
bool Complete(const GatewayOptions& o, std::string& error) {
  if (o.from.empty()) return Fail(error, "--from ADDRESS is needed");
  const bool in = o.subcommand == Subcommand::kIn || o.subcommand == Subcommand::kRun;
  const bool out = o.subcommand == Subcommand::kOut || o.subcommand == Subcommand::kRun;
  // The two sides are equal in just the two wrong cases: neither option given is true == true,
  // both given is false == false.
  if (in && o.authservId.empty() == !o.trustUnauthenticated) {
    return Fail(error, "exactly one of --authserv-id NAME and --trust-unauthenticated is needed");
  }
  // Equal means both empty or both given; exactly one way to send has to be named.
  if (out && o.outbox.empty() == o.sendmail.empty()) {
    return Fail(error, "exactly one of --outbox DIR and --sendmail PROGRAM is needed");
  }
  switch (o.subcommand) {
    case Subcommand::kIn:
      if (o.files.empty()) return Fail(error, "in: no MESSAGE given");
      break;
    case Subcommand::kOut:
      if (o.files.size() != 1) return Fail(error, "out: exactly one INFILE is needed");
      break;
    case Subcommand::kRun:
      if (o.box.empty() || o.inbox.empty()) return Fail(error, "run: --box and --inbox are needed");
      if (!o.files.empty()) return Fail(error, "run: unexpected argument '" + o.files[0] + "'");
      break;
    case Subcommand::kNone:
      break;
  }
  return true;
}

}  // namespace

bool ParseGatewayOptions(int argc, const char* const* argv, GatewayOptions& options,
                         std::string& error) {
  options = GatewayOptions{};
  if (argc < 2) return Fail(error, "no subcommand given");
  const std::string_view command = argv[1];
  if (command == "in") {
    options.subcommand = Subcommand::kIn;
  } else if (command == "out") {
    options.subcommand = Subcommand::kOut;
  } else if (command == "run") {
    options.subcommand = Subcommand::kRun;
  } else {
    return Fail(error, "unknown subcommand '" + std::string(command) + "'");
  }
  const char letter = LetterOf(options.subcommand);
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      if (options.subcommand != Subcommand::kRun) return Fail(error, "\"--\" is taken by run only");
      // When "--" is the last argument, both ends of the range meet and daemonOptions stays empty.
      options.daemonOptions.assign(argv + i + 1, argv + argc);
      break;
    }
    // Two dashes mark an option; "-" and "-x" are taken as file arguments.
    if (arg.size() < 2 || arg.substr(0, 2) != "--") {
      options.files.emplace_back(arg);
      continue;
    }
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions) {
      if (r.name == arg) row = &r;
    }
    if (row == nullptr) return Fail(error, "unknown option '" + std::string(arg) + "'");
    if (std::string_view(row->takenBy).find(letter) == std::string_view::npos) {
      return Fail(error, std::string(arg) + " is not an option of " + std::string(command));
    }
    if (row->flag != nullptr) {
      options.*(row->flag) = true;
      continue;
    }
    if (i + 1 >= argc) return Fail(error, std::string(arg) + " needs a value");
    // The next argument is the value whatever it looks like, and ++i keeps the loop from reading
    // it again. When an option is repeated, the last value stays.
    const std::string_view value = argv[++i];
    if (row->text != nullptr) {
      options.*(row->text) = std::string(value);
      continue;
    }
    int n = 0;
    const auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars stops at the first character that does not fit: "5x" gives n = 5 but leaves end
    // before the "x", so it is refused. A number too big for int sets fault, and "0" fails n < 1.
    if (fault != std::errc{} || end != value.data() + value.size() || n < 1) {
      return Fail(error, std::string(arg) + " needs a number of at least 1");
    }
    options.maxPerRecipient = n;
  }
  return Complete(options, error);
}

const char* GatewayUsage() {
  return "usage:\n"
         "  tallyrix-mail in --from ADDRESS (--authserv-id NAME | --trust-unauthenticated)\n"
         "                [--accept-spf] [--members FILE] [--box-name NAME] MESSAGE...\n"
         "  tallyrix-mail out --from ADDRESS [--members FILE] [--box-name NAME] [--boards FILE]\n"
         "                [--allow FILE] [--max-per-recipient N]\n"
         "                (--outbox DIR | --sendmail PROGRAM) INFILE\n"
         "  tallyrix-mail run --box DIR --inbox MAILDIR --from ADDRESS\n"
         "                (--outbox DIR | --sendmail PROGRAM) [options of in and out]\n"
         "                [--tallyrix PROGRAM] [-- tallyrix options]\n";
}

}  // namespace gateway
