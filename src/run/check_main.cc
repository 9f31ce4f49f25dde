/*
 * Hands the program's arguments to run::CheckMain and returns its exit status.
 */
#include "run/install_check.h"

int main(int argc, char** argv) {
  return run::CheckMain(argc, argv);
}
