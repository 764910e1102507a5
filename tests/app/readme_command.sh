#!/bin/sh
# One of README's commands that launch the application, played as a member types it (scripts/run and its
# arguments) in an empty folder of its own with a fresh data folder, and judged by what it asks:
# - --trace: the launch settles on the log-in screen, stops cleanly with status 0 and writes the data layer's
#   method trace on stderr;
# - --until-stopped: the launch runs on until SIGINT, then stops cleanly with status 0;
# - --help: the usage line and the options on stdout, status 0, nothing made where it ran and nothing built
#   (it is played on a build folder of its own, which it leaves unmade).
#   readme_command.sh <scripts/run> <argument>
set -u
. "$(dirname "$0")/until_running.sh"
run=$1
asked=$2
work=$(mktemp -d) || exit 1
pid=""
trap '[ -z "$pid" ] || kill -KILL $pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/here" || exit 1
: >"$work/out"
status=0
fail() { echo "FAIL: $run $asked: $1"; status=1; }

# Where the member stands: the command's own relative paths land here.
cd "$work/here" || exit 1
case "$asked" in
--until-stopped)
    # As a shell starts a command in the foreground: SIGINT's action is the default.
    env --default-signal=INT TANDIVO_DATA="$work/data" "$run" "$asked" >"$work/out" 2>"$work/err" &
    pid=$!
    wait_until_running $pid "$work/out" "it never came to run until stopped"
    kill -INT $pid
    wait $pid
    code=$?
    pid=""
    ;;
--help)
    TANDIVO_BUILD_DIR="$work/build" TANDIVO_DATA="$work/data" "$run" "$asked" >"$work/out" 2>"$work/err"
    code=$?
    ;;
*)
    TANDIVO_DATA="$work/data" "$run" "$asked" >"$work/out" 2>"$work/err"
    code=$?
    ;;
esac
cat "$work/out"
[ $code -eq 0 ] || fail "exit status $code"
case "$asked" in
--help)
    head -n 1 "$work/out" | grep -q '^usage: ' || fail "stdout does not begin with the usage line"
    made=$(find "$work/here" "$work/data" "$work/build" -mindepth 1 2>/dev/null | head -n 3)
    [ -z "$made" ] || fail "it made $made"
    [ ! -e "$work/build" ] || fail "it made a build folder"
    [ ! -s "$work/err" ] || fail "it wrote on stderr: $(cat "$work/err")"
    ;;
*)
    grep -q "screen on top: the log-in screen" "$work/out" || fail "the launch did not settle on the log-in screen"
    [ "$(tail -n 1 "$work/out")" = "tandivo: stopped cleanly" ] || fail "it did not end saying it stopped cleanly"
    ;;
esac
case "$asked" in
--trace) grep -q "method:" "$work/err" || fail "no method trace on stderr" ;;
--until-stopped) grep -qx "tandivo: stopping, asked by SIGINT" "$work/out" || fail "no line saying SIGINT asked" ;;
esac
[ $status -eq 0 ] && echo "$run $asked: as README says"
exit $status
