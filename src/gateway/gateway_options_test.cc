/*
 * Runs whole command lines through ParseGatewayOptions and checks either the fields they fill or
 * that they are refused with a reason. Parse puts the program name in front, so the cases list
 * only what follows it.
 */
#include "gateway/gateway_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace gateway {
namespace {

bool Parse(std::vector<const char*> args, GatewayOptions& o, std::string& error) {
  args.insert(args.begin(), "tallyrix-mail");
  return ParseGatewayOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(GatewayOptions, EachSubcommandTakesItsOwnOptions) {
  GatewayOptions o;
  std::string error;
  ASSERT_TRUE(
      Parse({"in", "--from", "wahl@example.org", "--trust-unauthenticated", "a", "b"}, o, error))
      << error;
  EXPECT_EQ(o.subcommand, Subcommand::kIn);
  EXPECT_EQ(o.files, (std::vector<std::string>{"a", "b"}));

  ASSERT_TRUE(Parse({"run", "--box", "B", "--inbox", "M", "--from", "w@x.org", "--authserv-id",
                     "mx.x.org", "--outbox", "O", "--max-per-recipient", "5", "--", "/q"},
                    o, error))
      << error;
  // 5 differs from the default of 20, so this shows that the value was read and stored.
  EXPECT_EQ(o.maxPerRecipient, 5);
  // "/q" must land here and not in files, since run refuses file arguments.
  EXPECT_EQ(o.daemonOptions, (std::vector<std::string>{"/q"}));
}

TEST(GatewayOptions, WrongLinesAreRefused) {
  // The cases without a note break, among others, the "exactly one of" rules, the subcommand an
  // option belongs to, the minimum of 1 and the single INFILE.
  const std::vector<std::vector<const char*>> wrong = {
      {},
      {"send"},
      {"in", "--trust-unauthenticated", "m"},  // no --from
      {"in", "--from", "w@x.org", "m"},        // no trust
      {"in", "--from", "w@x.org", "--trust-unauthenticated", "--authserv-id", "a", "m"},
      {"in", "--from", "w@x.org", "--trust-unauthenticated"},  // no message
      {"in", "--from", "w@x.org", "--trust-unauthenticated", "--outbox", "O", "m"},
      {"out", "--from", "w@x.org", "I"},  // no outbox
      {"out", "--from", "w@x.org", "--outbox", "O", "--sendmail", "S", "I"},
      {"out", "--from", "w@x.org", "--outbox", "O", "--max-per-recipient", "0", "I"},
      {"out", "--from", "w@x.org", "--outbox", "O", "I", "J"},
      {"out", "--from", "w@x.org", "--outbox", "O", "I", "--", "/q"},
      {"run", "--from", "w@x.org", "--outbox", "O", "--trust-unauthenticated"},  // no box
      {"in", "--from"},
  };
  for (const auto& args : wrong) {
    GatewayOptions o;
    // A new string for each line, so that the check for a reason cannot pass on the text of the
    // line before.
    std::string error;
    EXPECT_FALSE(Parse(args, o, error)) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace gateway
