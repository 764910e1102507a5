#!/bin/sh
# The tandivo executable asked to stop by SIGINT or SIGTERM at every point of its run in turn, from the
# first thing it does to its end: each run sends itself the signal at its n-th point (TANDIVO_STOP_AT), for
# n = 1, 2, ... until a run ends without reaching it. Every run ends with status 0, saying which signal asked
# and, once and last, that it stopped cleanly (or that it stopped before the launch), and the next run starts
# on what it left with nothing damaged, nothing refused and no temporary copy left behind. Among the points
# are the first piece read of each kept file, and the moment a journal's records are all read and not yet
# taken in: the stop is answered there, the rest left unread (or untaken), and a file left unread is as it was
# before the run (unless a run never stopped rewrites it too: the sponsor document is stored again at each start).
#   stop_sweep.sh <tandivo> INT|TERM run <tandivo_used_data_folder>
# The same through the screens walk, one area of it played into a folder that already holds an index.md:
# every run ends with status 0 and the index is whole: the previous one when the stop came before the first
# step, else one line per step played and a last line saying where the walk stopped.
#   stop_sweep.sh <tandivo> INT|TERM walk <area>
set -u
tandivo=$1
signal=$2
mode=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL at point $point: $1"; cat "$work/out" "$work/err"; status=1; }

if [ "$mode" = run ]; then
    "$4" "$work/data" || { echo "FAIL: the used data folder was not made"; exit 1; }
    command="$tandivo"
    # What a run never stopped writes or makes anyway.
    cp -a "$work/data" "$work/whole" && TANDIVO_DATA="$work/whole" "$tandivo" >/dev/null 2>&1 || { echo "FAIL: a run never stopped"; exit 1; }
    rewritten=$(cd "$work/whole" && find . -type f | while read -r file; do cmp -s "$file" "$work/data/$file" || echo "${file#./}"; done)
    rm -rf "$work/whole"
else
    command="$tandivo --screens-area $4 $work/walk"
    mkdir "$work/walk" && printf '# The previous walk\n' >"$work/walk/index.md" || exit 1
fi

point=0
moments=""
reads=""
while [ $point -lt 100 ]; do
    point=$((point + 1))
    if [ "$mode" = run ]; then rm -rf "$work/before" && cp -a "$work/data" "$work/before" || exit 1; fi
    TANDIVO_STOP_AT="$point:$signal" TANDIVO_DATA="$work/data" $command >"$work/out" 2>"$work/err"
    code=$?
    [ $code -eq 0 ] || fail "exit status $code"
    grep -q "never reached" "$work/err" && break
    moments="$moments $point"
    grep -q "^tandivo.*: stopping, asked by SIG$signal" "$work/out" || fail "no line saying SIG$signal asked"
    tail -n 1 "$work/out" | grep -q "^tandivo.*: stopped cleanly$" || fail "it did not end saying it stopped cleanly"
    # Said once: a run that goes on after saying it stopped has not answered the stop.
    [ "$(grep -c "^tandivo.*: stopped cleanly$" "$work/out")" -eq 1 ] || fail "it said it stopped cleanly, then went on"
    if [ "$mode" = run ]; then
        # A file left unread is one its owner cannot use in this run: said, and never what the run found.
        unread="$work/unread"
        sed -n 's|.* \('"$work"'/data/[^ ]*\) was left unread, since a stop was asked while it was read$|\1|p' "$work/out" "$work/err" | sort -u >"$unread"
        if grep -v "was left unread, since a stop was asked while it was read$" "$work/out" "$work/err" | grep -qi "damaged\|leftover\|cannot be used\|refus"; then
            fail "the run found what the one before left unsound"
        fi
        while read -r file; do
            kept=${file#"$work/data/"}
            echo "$rewritten" | grep -qxF "$kept" && continue
            cmp -s "$file" "$work/before/$kept" || fail "$kept, left unread, was changed"
        done <"$unread"
        if grep -q "at point $point, the \(first piece\|records\) of .* read$" "$work/out"; then
            reading=$(sed -n -e "s|.* at point $point, the first piece of \(.*\) read$|\1|p" -e "s|.* at point $point, the records of \(.*\) read$|\1|p" "$work/out")
            grep -qxF "$reading" "$unread" || fail "the stop came while $reading was read, and it was read on"
            reads="$reads $point"
        fi
    elif grep -q "before the first step" "$work/out"; then
        [ "$(cat "$work/walk/index.md")" = "# The previous walk" ] || fail "the previous index.md was changed"
    else
        played=$(sed -n 's/.*asked by SIG[A-Z]* after \([0-9]*\) steps.*/\1/p' "$work/out")
        lines=$(grep -c '^- `[0-9][0-9]-.*\.png`: ' "$work/walk/index.md")
        [ -n "$played" ] && [ "$lines" -eq "$played" ] || fail "index.md holds $lines step lines for $played steps played"
        head -n 1 "$work/walk/index.md" | grep -q "^# The screens walk: " || fail "index.md has no title"
        tail -n 1 "$work/walk/index.md" | grep -q "^Stopped by SIG$signal after step $played of [0-9]*\.$\|^- " ||
            fail "index.md does not end with a whole line"
    fi
    ls -R "$work" | grep -q "\.tmp-" && fail "a temporary copy was left behind"
done
[ "$mode" = walk ] || grep -q "screen on top: the log-in screen" "$work/out" || fail "the last run, never stopped, did not settle"
count=$(echo $moments | wc -w)
echo "SIG$signal ($mode): stopped at $count points ($moments ), every run status 0"
[ "$count" -ge 3 ] || { echo "FAIL: too few points to call it a sweep"; status=1; }
if [ "$mode" = run ]; then
    echo "of them while a kept file was read:$reads"
    # The cloud's files, the store's companions aside, and the phone's: each read at a point of its own.
    [ "$(echo $reads | wc -w)" -ge 10 ] || { echo "FAIL: too few kept files read at a point of their own"; status=1; }
fi
exit $status
