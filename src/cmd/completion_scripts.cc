/*
 * Holds the shell side of completion as constant scripts and picks one by the shell's name. In the
 * scripts the words up to the cursor go to the hidden command, with its input and error output on
 * /dev/null so that it can neither wait for the terminal nor write into the line being typed. The
 * last line of the reply is split off as the directive, and the shell is offered either the lines
 * before it or file paths. The texts are raw strings, so a change between the delimiters reaches
 * the user's shell as it stands.
 */
#include "cmd/completion_scripts.h"

#include "text/quote.h"

namespace zorvan::cmd {
namespace {

// Each script passes the words typed so far to "zorvanctl __complete" and
// offers the lines it prints; the last line says whether to complete file
// paths instead (":1") or not (":0").

constexpr std::string_view kBashScript = R"script(# bash completion for zorvanctl.
# Load it into the current shell with: source <(zorvanctl completion bash)

# Reads a word as the shell will: _zorvanctl_word gets it without its quotes
# and backslashes, _zorvanctl_quote the quote still open at its end, and
# _zorvanctl_kept how much of the unquoted word readline keeps when it
# completes it: up to the last word-break character outside quotes, or to
# the quote still open.
_zorvanctl_read_word() {
    local raw=$1 c k at_quote=0
    _zorvanctl_word="" _zorvanctl_quote="" _zorvanctl_kept=0
    for ((k = 0; k < ${#raw}; k++)); do
        c=${raw:k:1}
        if [[ $_zorvanctl_quote == "'" ]]; then
            [[ $c == "'" ]] && _zorvanctl_quote="" || _zorvanctl_word+=$c
        elif [[ $_zorvanctl_quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                _zorvanctl_quote=""
            elif [[ $c == '\' && ${raw:k+1:1} == [\"\\\$\`] ]]; then
                _zorvanctl_word+=${raw:k+1:1}
                ((k++))
            else
                _zorvanctl_word+=$c
            fi
        elif [[ $c == [\'\"] ]]; then
            _zorvanctl_quote=$c
            at_quote=${#_zorvanctl_word}
        elif [[ $c == '\' ]]; then
            _zorvanctl_word+=${raw:k+1:1}
            ((k++))
        else
            _zorvanctl_word+=$c
            [[ $COMP_WORDBREAKS == *"$c"* ]] && _zorvanctl_kept=${#_zorvanctl_word}
        fi
    done
    [[ -n $_zorvanctl_quote ]] && _zorvanctl_kept=$at_quote
}

# Quotes a text for the place where readline inserts it, so that it stays
# one word and nothing in it is run or expanded: with printf %q, or, inside
# a quote still open, by closing the quote around each character that is
# not safe in it.
_zorvanctl_quoted() {
    local text=$1 c k q
    REPLY=""
    if [[ -z $_zorvanctl_quote ]]; then
        [[ -n $text ]] && printf -v REPLY %q "$text"
        return
    fi
    for ((k = 0; k < ${#text}; k++)); do
        c=${text:k:1}
        if [[ $c == [[:cntrl:]] || $c == "$_zorvanctl_quote" ||
            ($_zorvanctl_quote == '"' && $c == [\\\$\`!]) ]]; then
            printf -v q %q "$c"
            REPLY+=$_zorvanctl_quote$q$_zorvanctl_quote
        else
            REPLY+=$c
        fi
    done
}

_zorvanctl() {
    local i word joined=0 REPLY _zorvanctl_word _zorvanctl_quote _zorvanctl_kept
    local -a words=()
    # Bash cuts "--flag=value" and "a:b" at "=" and ":"; join the pieces
    # again so that zorvanctl sees the words as they were typed.
    for ((i = 1; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]-}
        if ((${#words[@]} > 0)) && { ((joined)) || [[ $word == [=:] ]]; }; then
            words[${#words[@]}-1]+=$word
        else
            words+=("$word")
        fi
        [[ $word == [=:] ]] && joined=1 || joined=0
    done
    # zorvanctl gets the words as the command will, without their quotes.
    local -a typed=()
    for word in "${words[@]}"; do
        _zorvanctl_read_word "$word"
        typed+=("$_zorvanctl_word")
    done
    local current=$_zorvanctl_word

    local program=${COMP_WORDS[0]}
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    local reply
    reply=$("$program" __complete "${typed[@]}" 2>/dev/null </dev/null) || return 0
    local directive=${reply##*$'\n'}
    local -a candidates=()
    [[ $reply == *$'\n'* ]] && mapfile -t candidates <<<"${reply%$'\n'*}"

    COMPREPLY=()
    if [[ $directive == ":1" ]]; then
        # Readline quotes file names itself.
        local head="" file
        [[ $current == -*=* ]] && head=${current%%=*}=
        while IFS= read -r file; do
            file=$head$file
            COMPREPLY+=("${file:_zorvanctl_kept}")
        done < <(compgen -f -- "${current#"$head"}")
        compopt -o filenames 2>/dev/null
        return 0
    fi
    # Readline replaces only the part of the word after what it keeps.
    for word in "${candidates[@]}"; do
        _zorvanctl_quoted "${word:_zorvanctl_kept}"
        COMPREPLY+=("$REPLY")
    done
}

complete -F _zorvanctl zorvanctl
)script";

// The (Q) flag strips one level of quotes, and the quoted (@) form keeps an empty last word as an
// argument of its own. The command substitution drops the final newline, so after the split into
// lines reply[-1] is the directive. The test at the end serves both ways of loading: autoloaded
// from $fpath, the file is the body of _zorvanctl on the first call and must call the function it
// has just defined; sourced, it only registers the function with compdef.
constexpr std::string_view kZshScript = R"script(#compdef zorvanctl
# zsh completion for zorvanctl.
# Load it into the current shell with: source <(zorvanctl completion zsh)

_zorvanctl() {
  local current=${words[CURRENT]}
  local -a reply candidates
  # zorvanctl gets the words as the command will, without their quotes.
  reply=("${(@f)$(${words[1]} __complete "${(@Q)words[2,CURRENT]}" 2>/dev/null </dev/null)}")
  local directive=${reply[-1]}
  candidates=("${(@)reply[1,-2]}")

  if [[ $directive == :1 ]]; then
    # Complete the path after the "=" of "--flag=PATH".
    [[ $current == -*=* ]] && compset -P 1 '*='
    _files
    return
  fi
  (( ${#candidates} )) || return 1
  compadd -- "${candidates[@]}"
}

if [[ ${funcstack[1]} == _zorvanctl ]]; then
  _zorvanctl "$@"
else
  compdef _zorvanctl zorvanctl
fi
)script";

// The word at the cursor is fetched apart from the words before it and passed in quotes, so that
// it still counts as an argument when it is empty. The registration with -f turns off fish's own
// file completion, so for ":1" the function has to list the paths itself. It puts the flag back in
// front of them because fish replaces the whole word: "--kubeconfig=/et" is split into
// "--kubeconfig=" and "/et", and "/etc/" is offered as "--kubeconfig=/etc/".
constexpr std::string_view kFishScript = R"script(# fish completion for zorvanctl.
# Load it into the current shell with: zorvanctl completion fish | source

function __zorvanctl_complete
    set -l words (commandline -opc)
    set -l program $words[1]
    set -e words[1]
    set -l current (commandline -ct | string unescape)
    set -l reply ($program __complete $words "$current" 2>/dev/null </dev/null)
    test (count $reply) -gt 0; or return
    set -l directive $reply[-1]
    set -e reply[-1]
    if test "$directive" = ":1"
        # Complete the path after the "=" of "--flag=PATH".
        set -l head (string match -r -- '^-[^=]*=' $current)
        set -l path (string replace -r -- '^-[^=]*=' '' $current)
        for file in (__fish_complete_path "$path")
            printf '%s%s\n' "$head" $file
        end
        return
    end
    printf '%s\n' $reply
end

complete -c zorvanctl -f -a '(__zorvanctl_complete)'
)script";

}  // namespace

// The view returned points at a constant that lives as long as the program, so a caller may keep
// it without a copy. The name has to match exactly: "Bash" or "/bin/bash" gets the error.
Result<std::string_view> CompletionScript(std::string_view shell) {
  // Bash hands over "--context=arn:a" in five pieces, which the script joins again. Readline keeps
  // the 14 characters up to the last ":", so the candidate "--context=arn:aws:eks" has to be
  // offered as "aws:eks"; the whole text would repeat the part already on the line.
  if (shell == "bash") return kBashScript;
  if (shell == "zsh") return kZshScript;
  if (shell == "fish") return kFishScript;
  return Error("unsupported shell " + text::Quote(shell) + ": the shells supported are bash, zsh and fish");
}

}  // namespace zorvan::cmd
