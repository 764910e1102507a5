#!/bin/sh
# The screens walk asked to stop while its first area starts, once its first member has registered (its
# areas' starts are the walk's long work before the first step): the stop is answered as that area has
# started, before the next one begins, with status 0 and the folder's index.md as it was. The moment is a
# point of the run (TANDIVO_STOP_AT), the bound a count of areas: no clock is read.
#   walk_stop_while_starting.sh <tandivo> INT|TERM
set -u
tandivo=$1
signal=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/walk" && printf '# The previous walk\n' >"$work/walk/index.md" || exit 1
# The first point the run passes as a member registered: the points before it are the process's own.
point=0
while [ $point -lt 10 ]; do
    point=$((point + 1))
    TANDIVO_STOP_AT="$point:$signal" "$tandivo" --screens "$work/walk" >"$work/out" 2>"$work/err"
    code=$?
    grep -q "at point $point, a member of the walk registered$" "$work/out" && break
done
cat "$work/out"
status=0
fail() { echo "FAIL: $1"; status=1; }
grep -q "at point $point, a member of the walk registered$" "$work/out" || fail "no point of the run is a member registered"
[ "$code" -eq 0 ] || fail "exit status $code"
grep -qx "tandivo --screens: stopping, asked by SIG$signal before the first step (1 of 9 areas started); index.md left as it was" "$work/out" ||
    fail "the stop was not answered once the first area had started"
[ "$(tail -n 1 "$work/out")" = "tandivo --screens: stopped cleanly" ] || fail "it did not end saying it stopped cleanly"
[ "$(cat "$work/walk/index.md")" = "# The previous walk" ] || fail "the previous index.md was changed"
exit $status
