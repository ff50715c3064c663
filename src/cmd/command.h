#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cmd/flag.h"
#include "cmd/flag_set.h"
#include "result/result.h"

namespace zorvan::cmd {

class Command;

// A handler gets the command being run (to read its flags) and the positional
// words, which no handler uses.
using Handler = std::function<Status(Command&, const std::vector<std::string>&)>;

// One node of the command tree: descriptions, flags, handler, sub-commands.
class Command {
 public:
  Command(std::string use, std::string shortDescription, std::string longDescription = "",
          Handler handler = nullptr);

  Command& AddCommand(std::unique_ptr<Command> child);
  Flag& AddLocalFlag(Flag flag);
  Flag& AddPersistentFlag(Flag flag);

  // The effective flag set: local flags, then own persistent flags, then the
  // persistent flags of the ancestors; a name is taken by its first holder.
  const FlagSet& Flags();
  // What help lists: own flags not named like an ancestor's persistent flag,
  // and the ancestors' persistent flags not listed as own.
  FlagSet LocalFlags();
  FlagSet InheritedFlags();

  std::string Name() const;
  std::string CommandPath() const;
  std::string UseLine();
  bool Runnable() const { return static_cast<bool>(handler_); }
  bool HasSubCommands() const { return !children_.empty(); }
  Command* Parent() const { return parent_; }
  Command& Root();
  // Sub-commands sorted by name.
  std::vector<Command*> SortedCommands() const;
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  Command* FindChild(std::string_view name) const;

  const std::string& ShortDescription() const { return short_; }
  const std::string& LongDescription() const { return long_; }
  const Handler& handler() const { return handler_; }

  // Declares "-h, --help" for this command when it has none yet.
  void AddHelpFlag();
  // Whether the words parsed for this command asked for its help.
  bool HelpAsked() const { return helpAsked_; }
  bool isHelpCommand = false;
  // Refuses positional words instead of handing them to the handler.
  bool takesNoArgs = false;
  // Left out of help, suggestions and completion.
  bool hidden = false;
  // Hands every word to the handler unparsed, flags included.
  bool takesRawWords = false;
  // The positional words that completion offers.
  std::vector<std::string> validArgs;
  // The exit status of this command's failures that name none of their own,
  // its flags' parse errors included.
  int failureStatus = 1;

 private:
  std::string use_;
  std::string short_;
  std::string long_;
  Handler handler_;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<std::unique_ptr<Flag>> local_;
  std::vector<std::unique_ptr<Flag>> persistent_;
  FlagSet effective_;
  bool effectiveBuilt_ = false;
  bool helpAsked_ = false;
};

// The command that the words name and the words left for its flag parser;
// fails when a command with sub-commands is left with words that name none.
struct FoundCommand {
  Command* command;
  std::vector<std::string> words;
};
Result<FoundCommand> Find(Command& root, const std::vector<std::string>& words);

// Runs the command tree over the words after the program name. Prints help,
// or "Error: ..." on standard error, and returns the exit status.
int Run(Command& root, const std::vector<std::string>& words);

}  // namespace zorvan::cmd
