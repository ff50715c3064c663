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
  const std::vector<Flag*>& All() const { return flags_; }
  bool HasVisible() const;

  // Parses the words; flags may stand anywhere, "--" ends them. Returns the
  // positional words.
  Result<std::vector<std::string>> Parse(const std::vector<std::string>& words);

  // Whether the word that follows a flag given without "=value" is refused
  // as its value: a string flag never takes one of the set's own flags
  // ("-s --dry-run=server"), which would quietly drop what that flag asks
  // for. Other words that begin with "-" are values like any other.
  bool RefusesAsValue(const Flag& flag, std::string_view following) const;

  // The help listing: one line per visible flag, sorted by name, usage texts
  // aligned in one column.
  std::string Usages() const;

 private:
  Status ParseLong(std::string_view word, std::vector<std::string>::const_iterator& next,
                   std::vector<std::string>::const_iterator end);
  Status ParseShort(std::string_view word, std::vector<std::string>::const_iterator& next,
                    std::vector<std::string>::const_iterator end);
  std::vector<Flag*> flags_;
};

}  // namespace zorvan::cmd
