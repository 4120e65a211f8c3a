#!/usr/bin/env bash
# The shell completion of quillet-cli offers exactly the commands and options that
# `quillet-cli --help` and `quillet-cli COMMAND --help` list: bash and fish are asked for real,
# zsh's file is read.
#   completion-test.sh QUILLET_CLI COMPLETIONS_DIR
set -euo pipefail
cli=$1
dir=$(cd "$2" && pwd)
source "$(dirname "$0")/help-text.sh"

same() {  # what, expected (lines), got (lines)
    if [[ "$(sort -u <<<"$2")" != "$(sort -u <<<"$3")" ]]; then
        fail "$1: expected [$(echo $2)], got [$(echo $3)]"
    fi
}

commands=$("$cli" --help | section Subcommands)
[[ $(wc -l <<<"$commands") -ge 10 ]] || fail "quillet-cli --help lists only: $commands"

bash_complete() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quillet_cli
             printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/quillet-cli.bash" quillet-cli "$@"
}
fish_complete() {
    fish -c "source '$dir/quillet-cli.fish'; complete -C '$1'" | cut -f1
}

same "bash: commands" "$commands" "$(bash_complete "")"
same "fish: commands" "$commands" "$(fish_complete "quillet-cli ")"
for c in $commands; do
    grep -q "^  '$c:" "$dir/_quillet-cli" || fail "zsh: no command $c"
    options=$("$cli" "$c" --help | section Options)
    same "bash: options of $c" "$options" "$(bash_complete "$c" -)"
    same "fish: options of $c" "$options" "$( (fish_complete "quillet-cli $c --"; fish_complete "quillet-cli $c -") | grep '^-')"
    zsh_block=$(awk -v c="$c" '
        /^      [a-z|-]+\)$/ { n = split(substr($1, 1, length($1) - 1), names, "|"); on = 0
                               for (i = 1; i <= n; i++) if (names[i] == c) on = 1; next }
        on' "$dir/_quillet-cli")
    for o in $options; do
        grep -qE -- "['{,*]$o[],[}]" <<<"$zsh_block" || fail "zsh: $c lacks $o"
    done
done

# Files: each command offers the kinds of file it reads.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch notes.quilx letter.txt Memo.RTF other.png
mkdir pictures.rtfd
same "bash: documents for dump" "$(printf 'notes.quilx\npictures.rtfd')" "$(bash_complete dump "")"
same "bash: files for import" "$(printf 'letter.txt\nMemo.RTF\npictures.rtfd')" \
    "$(bash_complete import notes.quilx "")"
same "fish: documents for check" "$(printf 'notes.quilx\npictures.rtfd/')" "$(fish_complete "quillet-cli check ")"
same "fish: files for text" "$(printf 'letter.txt\nMemo.RTF\npictures.rtfd/')" "$(fish_complete "quillet-cli text ")"

[[ $failures -eq 0 ]] || exit 1
echo "completion: $(wc -w <<<"$commands") commands checked in bash, zsh and fish"
