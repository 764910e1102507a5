#!/bin/sh
# The tandivo executable asked to stop by a signal while it runs (--until-stopped): it reports what it
# reports at any stop, says which signal asked, stops cleanly with status 0, and starts again on what it
# left. Started "ignored", the signal's action is to ignore it when the executable starts, as a shell leaves
# SIGINT for a background job of a script; "heeded", its action is the default.
#   stop_signal.sh <tandivo> INT|TERM heeded|ignored
set -u
. "$(dirname "$0")/until_running.sh"
tandivo=$1
signal=$2
started=${3:-heeded}
work=$(mktemp -d) || exit 1
pid=""
trap '[ -z "$pid" ] || kill -KILL $pid 2>/dev/null; rm -rf "$work"' EXIT
out="$work/out"
: >"$out"
# A shell starts a background job with SIGINT ignored: heeded, the signal's action is set back to the default.
action=--default-signal=$signal
[ "$started" = heeded ] || action=--ignore-signal=$signal
env "$action" TANDIVO_DATA="$work/data" "$tandivo" --until-stopped >"$out" 2>"$work/err" &
pid=$!
wait_until_running $pid "$out" "it never came to run until stopped"
kill -"$signal" $pid
wait $pid
code=$?
pid=""
cat "$out"

status=0
[ $code -eq 0 ] || { echo "FAIL: exit status $code"; status=1; }
grep -qx "tandivo: stopping, asked by SIG$signal" "$out" || { echo "FAIL: no line saying SIG$signal asked"; status=1; }
grep -q "^tandivo: badges: total 0 " "$out" || { echo "FAIL: the badges were not reported"; status=1; }
[ "$(tail -n 1 "$out")" = "tandivo: stopped cleanly" ] || { echo "FAIL: it did not end saying it stopped cleanly"; status=1; }
again=$(TANDIVO_DATA="$work/data" "$tandivo" 2>&1)
code=$?
[ $code -eq 0 ] && printf '%s\n' "$again" | grep -q "screen on top: the log-in screen" ||
    { echo "FAIL: it does not start again on what it left (status $code)"; status=1; }
exit $status
