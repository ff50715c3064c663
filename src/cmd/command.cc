/*
 * Turns the words of a command line into one handler call and an exit status. Run has Find walk
 * down the tree, taking out each word that names a sub-command, and Execute then parses what is
 * left with the flags of the command reached. Commands own their children and flags, while flag
 * sets hold plain pointers to those flags, so the tree must outlive the sets. Flag sets are built
 * on first use and kept, so flags belong in place before the tree is run.
 */
#include "cmd/command.h"

#include <algorithm>

#include "cmd/help.h"
#include "cmd/suggestions.h"
#include "log/output.h"
#include "text/quote.h"

namespace zorvan::cmd {

Command::Command(std::string use, std::string shortDescription, std::string longDescription, Handler handler)
    : use_(std::move(use)),
      short_(std::move(shortDescription)),
      long_(std::move(longDescription)),
      handler_(std::move(handler)) {}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  // The parent link is a plain pointer, so a command must stay at its address once it has
  // children.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Flag& Command::AddLocalFlag(Flag flag) {
  // Each flag has its own allocation, so the returned reference and the pointers in flag sets
  // survive growth of the vector.
  local_.push_back(std::make_unique<Flag>(std::move(flag)));
  effectiveBuilt_ = false;
  return *local_.back();
}

Flag& Command::AddPersistentFlag(Flag flag) {
  persistent_.push_back(std::make_unique<Flag>(std::move(flag)));
  // Drops this command's cached set only. A descendant keeps the set it has built, so persistent
  // flags must be added before Flags() is called further down.
  effectiveBuilt_ = false;
  return *persistent_.back();
}

void Command::AddHelpFlag() {
  const auto named = [](const auto& flags) {
    return std::any_of(flags.begin(), flags.end(), [](const auto& f) { return f->name == "help"; });
  };
  // Makes repeated calls harmless; a "help" flag the command declares itself is kept. Ancestors
  // are not looked at.
  if (named(local_) || named(persistent_)) return;
  AddLocalFlag(Flag("help", 'h', FlagType::kBool, "false", "help for " + Name()).Bind(&helpAsked_));
}

const FlagSet& Command::Flags() {
  if (!effectiveBuilt_) {
    effective_ = FlagSet();
    for (const auto& flag : local_) effective_.AddIfAbsent(flag.get());
    for (const auto& flag : persistent_) effective_.AddIfAbsent(flag.get());
    // Goes from the nearest ancestor to the root, so the nearer of two flags with one name wins.
    for (Command* up = parent_; up != nullptr; up = up->parent_) {
      for (const auto& flag : up->persistent_) effective_.AddIfAbsent(flag.get());
    }
    effectiveBuilt_ = true;
  }
  return effective_;
}

FlagSet Command::LocalFlags() {
  FlagSet ancestors;
  for (Command* up = parent_; up != nullptr; up = up->parent_) {
    for (const auto& flag : up->persistent_) ancestors.AddIfAbsent(flag.get());
  }
  FlagSet local;
  for (const auto* own : {&local_, &persistent_}) {
    for (const auto& flag : *own) {
      // A command's own flag named like an ancestor's persistent one is left out here, and
      // InheritedFlags lists the ancestor's, although Flags() puts the own flag in effect.
      if (ancestors.Lookup(flag->name) == nullptr) local.AddIfAbsent(flag.get());
    }
  }
  return local;
}

FlagSet Command::InheritedFlags() {
  const FlagSet local = LocalFlags();
  FlagSet inherited;
  for (Command* up = parent_; up != nullptr; up = up->parent_) {
    for (const auto& flag : up->persistent_) {
      if (local.Lookup(flag->name) == nullptr) inherited.AddIfAbsent(flag.get());
    }
  }
  return inherited;
}

std::string Command::Name() const {
  // "apply [flags]" gives "apply"; without a space, find returns npos and the whole text is kept.
  return use_.substr(0, use_.find(' '));
}

std::string Command::CommandPath() const {
  return parent_ == nullptr ? Name() : parent_->CommandPath() + " " + Name();
}

std::string Command::UseLine() {
  std::string line = parent_ == nullptr ? use_ : parent_->CommandPath() + " " + use_;
  if (!Flags().empty() && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

Command& Command::Root() {
  return parent_ == nullptr ? *this : parent_->Root();
}

std::vector<Command*> Command::SortedCommands() const {
  std::vector<Command*> sorted;
  for (const auto& child : children_) sorted.push_back(child.get());
  // Children with equal names stay in the order they were added.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return sorted;
}

// Finds hidden commands too, so that they can be run; completion filters them itself.
Command* Command::FindChild(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->Name() == name) return child.get();
  }
  return nullptr;
}

namespace {

// The words that may name sub-commands, with their positions: flags and the
// values that follow flags needing one are passed over. Only the flags known
// at this level are recognised, so an unknown "--flag" is taken to need a
// value.
struct CommandWord {
  // Points into the words passed to CommandWords, which must stay unchanged while it is read.
  std::string_view word;
  size_t position;
};

std::vector<CommandWord> CommandWords(const std::vector<std::string>& words, Command& command) {
  const FlagSet& flags = command.Flags();
  std::vector<CommandWord> found;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;
    // A flag with "=" carries its value in the same word, so the next word is not skipped.
    const bool hasEquals = word.find('=') != std::string::npos;
    bool needsValue = false;
    if (word.rfind("--", 0) == 0 && !hasEquals) {
      const Flag* flag = flags.Lookup(std::string_view(word).substr(2));
      needsValue = flag == nullptr || !flag->TakesNoValue();
    } else if (word.size() == 2 && word[0] == '-' && !hasEquals) {
      const Flag* flag = flags.LookupShorthand(word[1]);
      needsValue = flag == nullptr || !flag->TakesNoValue();
    }
    if (needsValue) {
      // When at most one word follows, it is the flag's value and no command word can remain. For
      // a flag needing a value, {"--x", "1"} stops here, while {"--x", "1", "a"} skips "1" and
      // finds "a" at position 2.
      if (words.size() - i - 1 <= 1) break;
      ++i;
      continue;
    }
    if (!word.empty() && word[0] != '-') found.push_back({word, i});
  }
  return found;
}

// Goes as deep as the words lead and never fails, so Run can also use it to name the nearest
// command after an error. If a has a child b, {"a", "--x=1", "b"} ends at b with {"--x=1"} left.
// The words are scanned again at each level because the known flags change.
FoundCommand FindCommand(Command& root, const std::vector<std::string>& words) {
  FoundCommand found{&root, words};
  for (;;) {
    const std::vector<CommandWord> names = CommandWords(found.words, *found.command);
    if (names.empty()) return found;
    Command* child = found.command->FindChild(names[0].word);
    if (child == nullptr) return found;
    // The command word itself goes, not an earlier flag value that reads
    // the same.
    found.words.erase(found.words.begin() + static_cast<std::ptrdiff_t>(names[0].position));
    found.command = child;
  }
}

Error UnknownCommand(Command& command, std::string_view word) {
  return Error("unknown command " + text::Quote(word) + " for " + text::Quote(command.CommandPath()) +
               Suggestions(command, word));
}

// A command with sub-commands refuses words that name none of them: a
// mistyped sub-command must not run its parent.
Status CheckLeftoverWords(Command& command, const std::vector<std::string>& words) {
  // A command without sub-commands keeps its words; Execute decides whether it takes them.
  if (!command.HasSubCommands()) return Ok();
  const std::vector<CommandWord> left = CommandWords(words, command);
  if (left.empty()) return Ok();
  return UnknownCommand(command, left[0].word);
}

}  // namespace

Result<FoundCommand> Find(Command& root, const std::vector<std::string>& words) {
  FoundCommand found = FindCommand(root, words);
  Status leftover = CheckLeftoverWords(*found.command, found.words);
  if (!leftover) return leftover.error();
  return found;
}

namespace {

struct Outcome {
  Status status;
  bool help = false;
};

Outcome Execute(Command& command, const std::vector<std::string>& words) {
  if (command.takesRawWords) return {command.handler()(command, words)};
  command.AddHelpFlag();
  // Parsing works on a copy, so the cached set is not touched. The help flag must be declared
  // before this line to be part of it.
  FlagSet flags = command.Flags();
  auto positional = flags.Parse(words);
  if (!positional) return {positional.error()};
  // Comes before the check for extra words, so asking for help works alongside them; a parse error
  // still wins over help.
  if (command.HelpAsked() || !command.Runnable()) return {Ok(), true};
  if (command.takesNoArgs && !positional->empty()) return {UnknownCommand(command, positional->front())};
  return {command.handler()(command, *positional)};
}

}  // namespace

int Run(Command& root, const std::vector<std::string>& words) {
  auto found = Find(root, words);
  if (!found) {
    log::WriteStderr("Error: " + found.error().message() + "\n");
    log::WriteStderr("Run '" + FindCommand(root, words).command->CommandPath() + " --help' for usage.\n");
    return 1;
  }
  Outcome outcome = Execute(*found->command, found->words);
  // A failed write of the help text becomes the command's own failure.
  if (outcome.help) outcome.status = log::PrintStdout(HelpText(*found->command));
  if (!outcome.status) {
    const Error& failure = outcome.status.error();
    if (!failure.silent()) log::WriteStderr("Error: " + failure.message() + "\n");
    // A silent failure still sets the exit status. A failure with status 0 takes the command's:
    // with failureStatus 2, Run returns 2.
    return failure.exitStatus() != 0 ? failure.exitStatus() : found->command->failureStatus;
  }
  return 0;
}

}  // namespace zorvan::cmd
