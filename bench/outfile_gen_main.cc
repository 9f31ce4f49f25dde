// Writes an OUTFILE of N unknown-command mails to standard output: outfile_gen N > OUTFILE.TXT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/outfile_gen.h"

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const std::string outfile = bench::UnknownCommandOutfile(n);
  std::fwrite(outfile.data(), 1, outfile.size(), stdout);
  return 0;
}
