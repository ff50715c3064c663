#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmd/flag.h"
#include "result/result.h"

namespace zorvan::cmd {

// An ordered view of flags owned by commands: the effective flag set of a
// command, or the local or inherited part of it that help lists.
class FlagSet {
 public:
  // Adds the flag unless one of the same name is present already.
  void AddIfAbsent(Flag* flag);

  Flag* Lookup(std::string_view name) const;
  Flag* LookupShorthand(char shorthand) const;
  bool empty() const { return flags_.empty(); }
  bool HasVisible() const;

  // Parses the words; flags may stand anywhere, "--" ends them. Returns the
  // positional words.
  Result<std::vector<std::string>> Parse(const std::vector<std::string>& words);

  // Reads a flag by name and type; the failure reads as the parser's.
  Result<bool> GetBool(std::string_view name) const;
  Result<std::string> GetString(std::string_view name) const;
  Result<int8_t> GetInt8(std::string_view name) const;

  // The help listing: one line per visible flag, sorted by name, usage texts
  // aligned in one column.
  std::string Usages() const;

 private:
  Result<const Flag*> Get(std::string_view name, FlagType type) const;
  Status ParseLong(std::string_view word, std::vector<std::string>::const_iterator& next,
                   std::vector<std::string>::const_iterator end);
  Status ParseShort(std::string_view word, std::vector<std::string>::const_iterator& next,
                    std::vector<std::string>::const_iterator end);

  std::vector<Flag*> flags_;
};

}  // namespace zorvan::cmd
