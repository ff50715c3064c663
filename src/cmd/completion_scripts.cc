#include "cmd/completion_scripts.h"

#include "text/quote.h"

namespace zorvan::cmd {
namespace {

// Each script passes the words typed so far to "zorvanctl __complete" and
// offers the lines it prints; the last line says whether to complete file
// paths instead (":1") or not (":0").

constexpr std::string_view kBashScript = R"script(# bash completion for zorvanctl.
# Load it into the current shell with: source <(zorvanctl completion bash)

_zorvanctl() {
    local i word joined=0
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
    local current=${words[${#words[@]}-1]}

    local program=${COMP_WORDS[0]}
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    local reply
    reply=$("$program" __complete "${words[@]}" 2>/dev/null </dev/null) || return 0
    local directive=${reply##*$'\n'}
    local -a candidates=()
    [[ $reply == *$'\n'* ]] && mapfile -t candidates <<<"${reply%$'\n'*}"

    if [[ $directive == ":1" ]]; then
        local head="" file
        [[ $current == -*=* ]] && head=${current%%=*}=
        while IFS= read -r file; do
            candidates+=("$head$file")
        done < <(compgen -f -- "${current#"$head"}")
        compopt -o filenames 2>/dev/null
    fi

    # Readline replaces only the text after the last word-break character.
    local stem=""
    for ((i = ${#current}; i > 0; i--)); do
        if [[ $COMP_WORDBREAKS == *"${current:i-1:1}"* ]]; then
            stem=${current:0:i}
            break
        fi
    done
    COMPREPLY=()
    for word in "${candidates[@]}"; do
        COMPREPLY+=("${word#"$stem"}")
    done
}

complete -F _zorvanctl zorvanctl
)script";

constexpr std::string_view kZshScript = R"script(#compdef zorvanctl
# zsh completion for zorvanctl.
# Load it into the current shell with: source <(zorvanctl completion zsh)

_zorvanctl() {
  local current=${words[CURRENT]}
  local -a reply candidates
  reply=("${(@f)$(${words[1]} __complete "${(@)words[2,CURRENT]}" 2>/dev/null </dev/null)}")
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

constexpr std::string_view kFishScript = R"script(# fish completion for zorvanctl.
# Load it into the current shell with: zorvanctl completion fish | source

function __zorvanctl_complete
    set -l words (commandline -opc)
    set -l program $words[1]
    set -e words[1]
    set -l current (commandline -ct)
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

Result<std::string_view> CompletionScript(std::string_view shell) {
  if (shell == "bash") return kBashScript;
  if (shell == "zsh") return kZshScript;
  if (shell == "fish") return kFishScript;
  return Error("unsupported shell " + text::Quote(shell) + ": the shells supported are bash, zsh and fish");
}

}  // namespace zorvan::cmd
