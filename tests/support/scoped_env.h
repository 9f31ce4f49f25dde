// Sets or unsets one environment variable for the lifetime of the object and restores its
// former state afterwards, so a test that needs MAUSPATH, PATH or TMP leaves no trace.
#ifndef TALLYRIX_TESTS_SUPPORT_SCOPED_ENV_H_
#define TALLYRIX_TESTS_SUPPORT_SCOPED_ENV_H_

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class ScopedEnv {
 public:
  // No value (std::nullopt, or a null pointer) unsets the variable.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ScopedEnv(const char* name, const char* value)
      : ScopedEnv(name, value ? std::optional<std::string>(value) : std::nullopt) {}
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace testing_support

#endif  // TALLYRIX_TESTS_SUPPORT_SCOPED_ENV_H_
