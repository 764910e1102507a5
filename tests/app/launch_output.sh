#!/bin/sh
# What a launch of the tandivo executable writes, and its status:
# - a plain launch writes no method trace; --trace and TANDIVO_TRACE=1 write it, on stderr;
# - each line reaches a pipe or a file as it is written (the lines on stdout come between the trace's, in
#   the order they were written, not all at the end);
# - a launch that does not settle within its limit (TANDIVO_SETTLE_LIMIT_MS=0: the first look at the screens
#   comes 200 ms after the root is made) says so and ends with status 3.
#   launch_output.sh <tandivo>
set -u
tandivo=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $1"; status=1; }

TANDIVO_DATA="$work/plain" "$tandivo" >"$work/out" 2>"$work/err"
code=$?
[ $code -eq 0 ] || fail "a plain launch ended with status $code"
grep -q "screen on top: the log-in screen" "$work/out" || fail "a plain launch did not settle on the log-in screen"
! grep -q "method:" "$work/err" || fail "a plain launch wrote $(grep -c "method:" "$work/err") lines of method trace"

# Both streams into one file, as "2>&1 | tee" sees them.
TANDIVO_DATA="$work/traced" "$tandivo" --trace >"$work/both" 2>&1
code=$?
[ $code -eq 0 ] || fail "a launch with --trace ended with status $code"
first_trace=$(grep -n -m 1 "method:" "$work/both" | cut -d: -f1)
folder_line=$(grep -n -m 1 "^tandivo: data folder" "$work/both" | cut -d: -f1)
top_line=$(grep -n -m 1 "^tandivo: screen on top: the log-in screen" "$work/both" | cut -d: -f1)
if [ -z "$first_trace" ] || [ -z "$folder_line" ] || [ -z "$top_line" ]; then
    fail "--trace: a method line ($first_trace), the data folder's line ($folder_line) or the top screen's ($top_line) is missing"
else
    [ "$folder_line" -lt "$first_trace" ] || fail "the data folder's line came after the launch's trace (held back until the end)"
    [ "$top_line" -gt "$first_trace" ] || fail "the top screen's line came before the launch's trace"
fi

TANDIVO_TRACE=1 TANDIVO_DATA="$work/variable" "$tandivo" >/dev/null 2>"$work/err"
grep -q "thread:<main:phone> - method:" "$work/err" || fail "TANDIVO_TRACE=1 wrote no method trace"

TANDIVO_SETTLE_LIMIT_MS=0 TANDIVO_DATA="$work/unsettled" "$tandivo" >"$work/out" 2>"$work/err"
code=$?
[ $code -eq 3 ] || fail "a launch that did not settle ended with status $code, not 3"
grep -qx "tandivo: screen on top: the launch did not settle in time" "$work/out" || fail "the unsettled launch does not say so"
[ "$(tail -n 1 "$work/out")" = "tandivo: stopped cleanly" ] || fail "the unsettled launch did not stop cleanly"
[ $status -eq 0 ] && echo "trace, line order and the unsettled launch's status as they should be"
exit $status
