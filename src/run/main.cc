/*
 * Passes the command line to run::TallyrixMain, whose answer becomes the exit code.
 */
#include "run/tallyrix.h"

int main(int argc, char** argv) {
  return run::TallyrixMain(argc, argv);
}
