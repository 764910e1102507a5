#!/bin/sh
# The tandivo executable asked to stop by a signal while it runs (--until-stopped): it reports what it
# reports at any stop, says which signal asked, stops cleanly with status 0, and starts again on what it
# left. Started "ignored", the signal's action is to ignore it when the executable starts, as a shell leaves
# SIGINT for a background job of a script; "heeded", its action is the default. Started "blocked", its
# starter holds the signal back and it is sent as soon as the starter holds it, while the system's loader
# may still be at work: it waits for the run, which stops before it begins anything.
#   stop_signal.sh <tandivo> INT|TERM heeded|ignored|blocked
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
case "$started" in
heeded) action=--default-signal=$signal ;;
ignored) action=--ignore-signal=$signal ;;
*) action=--block-signal=$signal ;;
esac
env "$action" TANDIVO_DATA="$work/data" "$tandivo" --until-stopped >"$out" 2>"$work/err" &
pid=$!
if [ "$started" = blocked ]; then
    # The bit of the signal in the mask the process holds (SIGINT 2, SIGTERM 15), once env has set it: the
    # starter holds it from then on, and every program it becomes inherits it.
    bit=1
    [ "$signal" = INT ] || bit=14
    tries=0
    until mask=$(sed -n 's/^SigBlk:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) && [ -n "$mask" ] &&
        [ $(( (0x$mask >> bit) & 1 )) -eq 1 ]; do
        tries=$((tries + 1))
        [ $tries -le 100000 ] && kill -0 $pid 2>/dev/null || { echo "FAIL: the starter never held SIG$signal"; exit 1; }
    done
else
    wait_until_running $pid "$out" "it never came to run until stopped"
fi
kill -"$signal" $pid
wait $pid
code=$?
pid=""
cat "$out"

status=0
[ $code -eq 0 ] || { echo "FAIL: exit status $code"; status=1; }
if [ "$started" = blocked ]; then
    grep -q "^tandivo: stopping, asked by SIG$signal" "$out" || { echo "FAIL: no line saying SIG$signal asked"; status=1; }
else
    grep -qx "tandivo: stopping, asked by SIG$signal" "$out" || { echo "FAIL: no line saying SIG$signal asked"; status=1; }
    grep -q "^tandivo: badges: total 0 " "$out" || { echo "FAIL: the badges were not reported"; status=1; }
fi
[ "$(tail -n 1 "$out")" = "tandivo: stopped cleanly" ] || { echo "FAIL: it did not end saying it stopped cleanly"; status=1; }
again=$(TANDIVO_DATA="$work/data" "$tandivo" 2>&1)
code=$?
[ $code -eq 0 ] && printf '%s\n' "$again" | grep -q "screen on top: the log-in screen" ||
    { echo "FAIL: it does not start again on what it left (status $code):"; printf '%s\n' "$again" | tail -80; status=1; }
exit $status
