# Sourced by the checks of a program's command line, which then set program (the program's path) and name (as
# its usage line names it), and end with "exit $status". Makes work, a folder of the check's own, removed at
# its end; fail records a failure of the case named by case_name.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $case_name: $1"; status=1; }

# run <arguments>: runs the program in an empty folder of its own, with the data folder inside it; sets code,
# out, err and made (what it made there).
run() {
    rm -rf "$work/here" && mkdir "$work/here" || exit 1
    (cd "$work/here" && TANDIVO_DATA="$work/here/data" "$program" "$@") >"$work/out" 2>"$work/err"
    code=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    made=$(cd "$work/here" && find . -mindepth 1 | head -n 3)
}

# refused <case> <reason> <arguments>: the arguments are refused before anything is made: status 2, nothing
# on stdout, stderr's first line holding the reason and a usage line after it.
refused() {
    case_name=$1
    reason=$2
    shift 2
    run "$@"
    [ "$code" -eq 2 ] || fail "exit status $code, not 2"
    [ -z "$out" ] || fail "something on stdout: $out"
    printf '%s\n' "$err" | head -n 1 | grep -qF -- "$reason" || fail "stderr does not say $reason: $err"
    printf '%s\n' "$err" | grep -q "^usage: $name " || fail "no usage line on stderr"
    [ -z "$made" ] || fail "it made $made"
}
