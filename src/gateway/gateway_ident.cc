/*
 * Builds and recognises the gateway's identifiers: three base-36 numbers joined by dots, then
 * kIdentDomain, the ending that IsGatewayIdent looks for.
 */
#include "gateway/gateway_ident.h"

#include <unistd.h>

#include <chrono>

namespace gateway {

namespace {

std::string Base36(unsigned long long n) {
  std::string digits;
  // The body runs at least once, so that 0, the counter's first value, gives "0".
  do {
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
    n /= 36;
  } while (n != 0);
  return digits;
}

}  // namespace

std::string NewMailIdent() {
  static unsigned counter = 0;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return Base36(static_cast<unsigned long long>(micros)) + "." +
         Base36(static_cast<unsigned long long>(::getpid())) + "." + Base36(counter++) +
         std::string(kIdentDomain);
}

bool IsGatewayIdent(std::string_view ident) {
  // Something must stand before the 14 characters of the domain, so 15 to 40 characters can pass.
  return ident.size() > kIdentDomain.size() && ident.size() <= kMaxIdentLength &&
         ident.substr(ident.size() - kIdentDomain.size()) == kIdentDomain;
}

}  // namespace gateway
