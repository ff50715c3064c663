#pragma once

#include <optional>
#include <string>

namespace zorvan::test_support {

// Sets (or, given no value, unsets) an environment variable for its
// lifetime and puts back what was there before.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, std::optional<std::string> value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace zorvan::test_support
