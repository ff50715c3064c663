/*
 * Works out what may follow a partly typed command line and writes it as text for a shell script
 * to read. ReadLine goes through the words before the last and records the command reached, the
 * flags given and any flag still waiting for its value. Complete uses that record to offer flag
 * values, flag names or command words for the last word, and CompletionReply turns the result into
 * lines. No handler is run on the way.
 */
#include "cmd/completion.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "cmd/completion_values.h"

namespace zorvan::cmd {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A lone "-" is not a flag but a positional word.
bool IsFlagWord(std::string_view word) {
  return word.size() > 1 && word[0] == '-';
}

// What the words before the one being completed say: the command they reach,
// the flags they give and whether the next word is a flag's value.
struct Line {
  Command* command = nullptr;
  // Where "help" looks up the command whose help is asked for.
  Command* helpTopic = nullptr;
  // Handed to FlagValues, so that the values offered for one flag can depend on those given for
  // others.
  GivenValues values;
  std::set<std::string, std::less<>> givenFlags;
  // Still set after the last complete word when the word being typed is this flag's value.
  const Flag* awaitingValue = nullptr;
  bool flagsEnded = false;
  size_t positionalWords = 0;
};

void ReadLongFlag(Line& line, std::string_view word) {
  const size_t equals = word.find('=');
  const Flag* flag =
      line.command->Flags().Lookup(word.substr(2, equals == std::string_view::npos ? equals : equals - 2));
  // An unknown flag leaves the record as it is, so the next word is read in its own right, unlike
  // in CommandWords.
  if (flag == nullptr) return;
  line.givenFlags.insert(flag->name);
  if (equals != std::string_view::npos) {
    // For "--env=prod" the "=" is at 5: the name is the three characters from 2, and "prod" is
    // kept as the value.
    line.values[flag->name] = std::string(word.substr(equals + 1));
  } else if (!flag->TakesNoValue()) {
    line.awaitingValue = flag;
  }
}

// "-ab", "-fPATH", "-f=PATH" and "-f PATH": switches may be grouped, and the
// first flag that needs a value takes the rest of the word or the next one.
void ReadShorthands(Line& line, std::string_view word) {
  for (size_t i = 1; i < word.size(); ++i) {
    const Flag* flag = line.command->Flags().LookupShorthand(word[i]);
    if (flag == nullptr) return;
    line.givenFlags.insert(flag->name);
    if (flag->TakesNoValue()) continue;
    std::string_view rest = word.substr(i + 1);
    if (StartsWith(rest, "=")) rest.remove_prefix(1);
    // Tells "-f", whose value is the next word, from "-f=", whose value is empty: in both rest is
    // empty, but only "-f" ends at i.
    if (rest.empty() && i + 1 == word.size()) {
      line.awaitingValue = flag;
    } else {
      line.values[flag->name] = std::string(rest);
    }
    return;
  }
}

void ReadPositional(Line& line, std::string_view word) {
  // Sub-commands are followed only until the first word that names none; after that, a word that
  // reads like a command is an ordinary argument.
  if (line.positionalWords == 0 && !line.flagsEnded) {
    if (Command* child = line.command->FindChild(word); child != nullptr && !child->hidden) {
      line.command = child;
      line.command->AddHelpFlag();
      return;
    }
  }
  if (line.command->isHelpCommand && line.helpTopic != nullptr) {
    Command* topic = line.helpTopic->FindChild(word);
    // An unknown or hidden topic clears helpTopic for good, and Words then offers nothing.
    line.helpTopic = topic != nullptr && !topic->hidden ? topic : nullptr;
  }
  ++line.positionalWords;
}

Line ReadLine(Command& root, const std::vector<std::string>& words) {
  root.AddHelpFlag();
  Line line;
  line.command = &root;
  line.helpTopic = &root;
  // Leaves out the last word, which is still being typed. Written as i + 1 so that an empty list
  // does not wrap around.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string_view word = words[i];
    // Clears the wait on every turn. A word the flag refuses as its value falls through to the
    // branches below and is read as a flag or argument instead.
    const Flag* awaiting = std::exchange(line.awaitingValue, nullptr);
    if (awaiting != nullptr && !line.command->Flags().RefusesAsValue(*awaiting, word)) {
      line.values[awaiting->name] = std::string(word);
    } else if (!line.flagsEnded && word == "--") {
      line.flagsEnded = true;
    } else if (!line.flagsEnded && StartsWith(word, "--")) {
      ReadLongFlag(line, word);
    } else if (!line.flagsEnded && IsFlagWord(word)) {
      ReadShorthands(line, word);
    } else {
      ReadPositional(line, word);
    }
  }
  return line;
}

std::vector<std::string> WithPrefix(const std::vector<std::string>& values, std::string_view prefix,
                                    std::string_view lead = "") {
  std::vector<std::string> kept;
  for (const std::string& value : values) {
    if (StartsWith(value, prefix)) kept.push_back(std::string(lead) + value);
  }
  return kept;
}

// The values of a flag for the typed part of it, each written behind `lead`
// ("--env=" when the value is typed in the same word).
Completion Values(const Flag& flag, const Line& line, std::string_view typed, std::string_view lead,
                  const CompletionSources& sources) {
  if (flag.TakesNoValue()) return {};
  Completion values = FlagValues(flag.name, line.values, sources);
  // Only the candidates are filtered; the directive from FlagValues is kept.
  values.candidates = WithPrefix(values.candidates, typed, lead);
  return values;
}

Completion FlagNames(const Line& line, std::string_view typed) {
  std::vector<std::string> names;
  const FlagSet& flags = line.command->Flags();
  for (const Flag* flag : flags.All()) {
    // A flag already on the line is not offered again under either of its names.
    if (flag->hidden || line.givenFlags.count(flag->name) != 0) continue;
    names.push_back("--" + flag->name);
    if (flag->shorthand != '\0') names.push_back(std::string("-") + flag->shorthand);
  }
  std::sort(names.begin(), names.end());
  return {WithPrefix(names, typed), Directive::kNoFiles};
}

Completion FlagWord(const Line& line, std::string_view typed, const CompletionSources& sources) {
  const FlagSet& flags = line.command->Flags();
  const size_t equals = typed.find('=');
  if (StartsWith(typed, "--") && equals != std::string_view::npos) {
    const Flag* flag = flags.Lookup(typed.substr(2, equals - 2));
    if (flag == nullptr) return {};
    // For "--env=pr", "pr" is matched against the values and "--env=" is put before each, since
    // the candidate replaces the whole word.
    return Values(*flag, line, typed.substr(equals + 1), typed.substr(0, equals + 1), sources);
  }
  // The same for "-f=ab": the value starts at 3 and the lead is "-f=".
  if (!StartsWith(typed, "--") && typed.size() > 2 && typed[2] == '=') {
    const Flag* flag = flags.LookupShorthand(typed[1]);
    if (flag == nullptr) return {};
    return Values(*flag, line, typed.substr(3), typed.substr(0, 3), sources);
  }
  return FlagNames(line, typed);
}

std::vector<std::string> CommandNames(const Command& parent) {
  std::vector<std::string> names;
  for (const Command* child : parent.SortedCommands()) {
    if (!child->hidden && !child->isHelpCommand) names.push_back(child->Name());
  }
  return names;
}

Completion Words(const Line& line, std::string_view typed) {
  const Command& command = *line.command;
  if (command.isHelpCommand) {
    if (line.helpTopic == nullptr) return {};
    return {WithPrefix(CommandNames(*line.helpTopic), typed), Directive::kNoFiles};
  }
  // Only the first positional word is completed, and nothing after "--".
  if (line.positionalWords > 0 || line.flagsEnded) return {};
  if (command.HasSubCommands()) return {WithPrefix(CommandNames(command), typed), Directive::kNoFiles};
  return {WithPrefix(command.validArgs, typed), Directive::kNoFiles};
}

}  // namespace

Completion Complete(Command& root, const std::vector<std::string>& words, const CompletionSources& sources) {
  const Line line = ReadLine(root, words);
  const std::string_view typed = words.empty() ? std::string_view() : std::string_view(words.back());
  // Comes first because the word is a value here even if it begins with "-".
  if (line.awaitingValue != nullptr) return Values(*line.awaitingValue, line, typed, "", sources);
  if (!line.flagsEnded && StartsWith(typed, "-")) return FlagWord(line, typed, sources);
  return Words(line, typed);
}

std::string CompletionReply(const Completion& completion) {
  std::string reply;
  for (const std::string& candidate : completion.candidates) {
    // Each candidate takes one line, so one with a line break would be read as several.
    if (candidate.empty() || candidate.find_first_of("\n\r") != std::string::npos) continue;
    reply += candidate;
    reply += '\n';
  }
  // The last line is the directive: candidates "a" and "b" with kFiles give "a", "b" and ":1",
  // each on its own line. It is written even when there are no candidates.
  reply += completion.directive == Directive::kFiles ? ":1\n" : ":0\n";
  return reply;
}

}  // namespace zorvan::cmd
