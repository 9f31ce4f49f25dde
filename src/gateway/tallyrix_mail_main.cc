// tallyrix-mail: the gateway between Internet mail and a box with tallyrix.
#include <gmime/gmime.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gateway/gateway_options.h"
#include "gateway/mail_in.h"
#include "gateway/mail_out.h"
#include "gateway/mail_turn.h"

// GMime is started only once the options have parsed, so help and bad options return without it,
// and each subcommand runs between its init and shutdown.
int main(int argc, char** argv) {
  // Help is recognised here only as the sole argument; beside others it reaches
  // ParseGatewayOptions.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(gateway::GatewayUsage(), stdout);
    return 0;
  }
  gateway::GatewayOptions options;
  std::string error;
  if (!gateway::ParseGatewayOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tallyrix-mail: %s\n%s", error.c_str(), gateway::GatewayUsage());
    return 2;
  }
  g_mime_init();
  // Stays 2, the status of options that do not parse, when no subcommand sets it.
  int status = 2;
  switch (options.subcommand) {
    case gateway::Subcommand::kIn:
      status = gateway::RunIn(options);
      break;
    case gateway::Subcommand::kOut:
      status = gateway::RunOut(options);
      break;
    case gateway::Subcommand::kRun:
      status = gateway::RunTurn(options);
      break;
    case gateway::Subcommand::kNone:
      break;
  }
  g_mime_shutdown();
  return status;
}
