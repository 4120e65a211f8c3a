# What the shell tests share: counting failures, and reading quillet-cli's --help texts.
# Sourced; `failures` is the count the test ends with.
export ASAN_OPTIONS=detect_leaks=0
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The entries of one section of a --help text ("Subcommands", "Options"), one a line, an
# option's short and long names apart.
section() {
    awk -v want="$1:" '
        /^[A-Z][A-Za-z ]*:$/ { on = ($0 == want); next }
        on && /^  [^ ]/ { print $1 }' | tr ',' '\n' | grep -v '^$' | sort -u
}
