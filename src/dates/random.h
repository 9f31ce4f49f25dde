// One seeded linear congruential generator for temporary names and help-file numbers, and a
// separate key generator from the operating system's cryptographic source for ballot keys.
#ifndef TALLYRIX_DATES_RANDOM_H_
#define TALLYRIX_DATES_RANDOM_H_

#include <cstdint>

#include "text/fixed_text.h"

namespace dates {

void Randomize(std::uint32_t seed);
std::uint32_t Random();
// low + Random() mod (high - low + 1); one step per call. REQUIRES: low <= high.
std::uint16_t RandomRange(std::uint16_t low, std::uint16_t high);
// The seed of a run: computed from the start date and time.
std::uint32_t SeedFromClock();

// A ballot access key: 16 capital letters A-Z, uniform, from getrandom, ended by NUL. Keys
// are not drawn from the generator above, whose sequence follows from the start time.
// FALSE when the system's source fails (the key is then empty) or key holds fewer than 17
// bytes (key untouched).
bool NewBallotKey(text::Text key);

}  // namespace dates

#endif  // TALLYRIX_DATES_RANDOM_H_
