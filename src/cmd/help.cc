/*
 * Renders usage and help text for a node of the command tree and supplies the command that prints
 * it. HelpText puts the description first and appends UsageText, while RunHelp looks the topic up
 * from the root and prints either the found command's help to standard output or the root's usage
 * to standard error. NewHelpCommand attaches RunHelp as the handler, so the lookup happens when
 * that command runs.
 */
#include "cmd/help.h"

#include <algorithm>

#include "log/output.h"
#include "text/quote.h"

namespace zorvan::cmd {
namespace {

constexpr size_t kMinNamePadding = 11;

std::string_view TrimTrailingSpace(std::string_view text) {
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Width of the name column: the longest visible name, but at least 11. Visible children init and
// diagnostic (4 and 10 characters) give 11; a visible name of 15 gives 15, and a hidden one does
// not count.
size_t NamePadding(const Command& parent) {
  size_t longest = 0;
  for (const auto& child : parent.Commands()) {
    if (!child->hidden) longest = std::max(longest, child->Name().size());
  }
  return std::max(longest, kMinNamePadding);
}

// The words of the help command's own argument list, as its message shows
// them: [`a` `b`].
std::string QuoteWords(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += text::CanBackquote(words[i]) ? "`" + words[i] + "`" : text::Quote(words[i]);
  }
  return out + "]";
}

Status RunHelp(Command& helpCommand, const std::vector<std::string>& words) {
  Command& root = helpCommand.Root();
  auto found = Find(root, words);
  if (!found) {
    // An unknown topic still returns Ok, so the caller sees no error; the message and the root's
    // usage go to standard error.
    log::WriteStderr("Unknown help topic " + QuoteWords(words) + "\n" + UsageText(root));
    return Ok();
  }
  // The flag has to be added before the text is built, or the flags section would be rendered
  // without it.
  found->command->AddHelpFlag();
  return log::PrintStdout(HelpText(*found->command));
}

}  // namespace

std::string UsageText(Command& command) {
  std::string out = "Usage:";
  if (command.Runnable()) out += "\n  " + command.UseLine();
  if (command.HasSubCommands()) out += "\n  " + command.CommandPath() + " [command]";
  if (command.HasSubCommands()) {
    out += "\n\nAvailable Commands:";
    const size_t padding = NamePadding(command);
    for (const Command* child : command.SortedCommands()) {
      if (child->hidden) continue;
      std::string name = child->Name();
      name.resize(std::max(name.size(), padding), ' ');
      out += "\n  " + name + " " + child->ShortDescription();
    }
  }
  const FlagSet local = command.LocalFlags();
  if (local.HasVisible()) out += "\n\nFlags:\n" + local.Usages();
  const FlagSet inherited = command.InheritedFlags();
  if (inherited.HasVisible()) out += "\n\nGlobal Flags:\n" + inherited.Usages();
  if (command.HasSubCommands()) {
    out += "\n\nUse \"" + command.CommandPath() + " [command] --help\" for more information about a command.";
  }
  out += "\n";
  return out;
}

std::string HelpText(Command& command) {
  const std::string& description =
      command.LongDescription().empty() ? command.ShortDescription() : command.LongDescription();
  std::string out;
  if (!description.empty()) {
    out += TrimTrailingSpace(description);
    out += "\n\n";
  }
  // A command that neither runs nor has sub-commands gets its description alone, or an empty
  // string if that is empty too.
  if (command.Runnable() || command.HasSubCommands()) out += UsageText(command);
  return out;
}

std::unique_ptr<Command> NewHelpCommand(const std::string& programName) {
  auto help =
      std::make_unique<Command>("help [command]", "Help about any command",
                                "Help provides help for any command in the application.\nSimply type " +
                                    programName + " help [path to command] for full details.",
                                RunHelp);
  help->isHelpCommand = true;
  return help;
}

}  // namespace zorvan::cmd
