#!/usr/bin/env bash
# The manual pages made at build time format without a warning and hold what the --help texts
# say: every command of quillet-cli with each of its options, and quillet's options.
#   man-page-test.sh QUILLET_CLI MAN_DIR
set -euo pipefail
cli=$1
dir=$2
source "$(dirname "$0")/help-text.sh"

render() {
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$1" 2>&1 >/dev/null) || true
    [[ -z $warnings ]] || fail "$(basename "$1"): $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$1" 2>/dev/null | col -b
}

page=$(render "$dir/quillet-cli.1.gz")
grep -q '^NAME' <<<"$page" || fail "quillet-cli.1 has no NAME section"
grep -q '^EXIT STATUS' <<<"$page" || fail "quillet-cli.1 has no EXIT STATUS section"
for c in $("$cli" --help | section Subcommands); do
    grep -qE "^   $c\$" <<<"$page" || fail "quillet-cli.1 lacks the command $c"
    for o in $("$cli" "$c" --help | section Options); do
        [[ $o == -h || $o == --help ]] && continue
        grep -qF -- "$o" <<<"$(awk -v c="   $c" '$0 == c { on = 1; next } /^   [a-z]/ { on = 0 } on' <<<"$page")" ||
            fail "quillet-cli.1: $c lacks $o"
    done
done

page=$(render "$dir/quillet.1.gz")
for o in --help --version FILE QUILLET_DARK; do
    grep -qF -- "$o" <<<"$page" || fail "quillet.1 lacks $o"
done

[[ $failures -eq 0 ]] || exit 1
echo "man pages: quillet.1 and quillet-cli.1 complete"
