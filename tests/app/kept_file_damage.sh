#!/bin/sh
# One row of kept_files.table: a copy of the used data folder (kept_files_used.sh), one file damaged as
# the row says, and the tandivo executable started on it; the outcome checked as the table defines it.
# Run by the superuser, an unreadable file is the superuser's with no permissions and the executable runs
# as a plain user (nobody, through setpriv) on a folder otherwise its own.
#   kept_file_damage.sh <out of kept_files_used.sh> <file> <damage> <outcome>
set -u
out=$1
file=$2
damage=$3
outcome=$4

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
folder="$work/data"
cp -a "$out/used" "$folder" || exit 1
# A name may be a pattern (files named by a hash): it stands for the one file of the folder it matches.
# shellcheck disable=SC2086
set -- "$folder"/$file
[ $# -eq 1 ] && [ -f "$1" ] || { echo "FAIL: the used folder has no one file $file"; exit 1; }
path=$1
file=${path#"$folder/"}
# The store's companions go aside with it, under its name.
main=${file%-wal}
main=${main%-shm}
suffix=${file#"$main"}

# The files every run keeps again, whatever it found: set aside, a fresh one is there when it stops, filled
# again (the store and the cache from the cloud, the secret and the phone's push state made anew, the sponsor
# document stored again).
case "$file" in
*.sqlite | */cache.json | auth/token_secret | */push_state.json | storage/objects/*) fresh=yes ;;
*) fresh=no ;;
esac
as_user=""
huge_bytes=$((5 * 1024 * 1024 * 1024))
case "$damage" in
missing) rm "$path" ;;
unreadable)
    if [ "$(id -u)" -eq 0 ]; then
        if ! command -v setpriv >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
            echo "skipped: running as the superuser, and there is no plain user (nobody, through setpriv) to run tandivo as"
            exit 77
        fi
        group=$(id -g nobody)
        chown -R nobody:"$group" "$folder"
        chown root:root "$path"
        as_user="setpriv --reuid=nobody --regid=$group --clear-groups"
    fi
    chmod 000 "$path" ;;
folder) rm "$path" && mkdir "$path" ;;
empty) : >"$path" ;;
torn | short | cut99 | cut50 | cut1)
    size=$(stat -c %s "$path")
    [ "$size" -gt 7 ] || { echo "FAIL: $file has $size bytes, nothing to tear"; exit 1; }
    case "$damage" in
    torn) left=$((size - 7)) ;;
    short) left=$((size - 1)) ;;
    cut99) left=$((size * 99 / 100)) ;;
    # Where half leaves a whole 4 KiB page or more, on a page's edge: a store cut between its pages reads
    # as whole up to there, a cut inside one shows at once (the other cuts land inside pages).
    cut50) left=$((size / 2 / 4096 * 4096)); [ "$left" -gt 0 ] || left=$((size / 2)) ;;
    cut1) left=$((size / 100)); [ "$left" -gt 0 ] || left=1 ;;
    esac
    truncate -s "$left" "$path" ;;
pipe) rm "$path" && mkfifo -m 600 "$path" ;;
garbage) head -c 4096 /dev/zero | tr '\0' 'Z' >"$path" ;;
link) cp -p "$path" "$work/outside" && cp -p "$path" "$work/outside.was" && rm "$path" && ln -s "$work/outside" "$path" ;;
dangling) rm "$path" && ln -s "$work/nothing" "$path" ;;
hardlink) ln "$path" "$work/outside" && cp -p "$path" "$work/outside.was" ;;
huge)
    cp "$path" "$work/before_it_grew"
    truncate -s "$huge_bytes" "$path" ;;
shape)
    case "$file" in
    *.sqlite) "$out/tandivo_used_data_folder" --another-schema-version "$path" ||
        { echo "FAIL: could not give $file another schema version"; exit 1; } ;;
    *-wal | *-shm) cp "$folder/$main" "$path" ;;  # a store file where its log or index belongs
    *) printf '[1, 2, 3]' >"$path" ;;
    esac ;;
deep) "$out/tandivo_used_data_folder" --nested-deep "$path" || { echo "FAIL: could not nest a value deep in $file"; exit 1; } ;;
# The damages of kept_records.table, to the records of a file and what tells its format.
swapped)
    [ "$(wc -l <"$path")" -ge 2 ] || { echo "FAIL: $file has fewer than two lines to swap"; exit 1; }
    { sed -n 2p "$path"; sed -n 1p "$path"; sed 1,2d "$path"; } >"$work/swapped" && cat "$work/swapped" >"$path" ;;
head)
    grep -q '^{"sequence":[1-8]' "$path" || { echo "FAIL: $file has no head whose number starts below 9"; exit 1; }
    sed -i '1s/^{"sequence":[1-8]/{"sequence":9/' "$path" ;;
bracket) printf '[' | dd of="$path" bs=1 count=1 conv=notrunc 2>/dev/null ;;
*) echo "FAIL: no damage $damage"; exit 1 ;;
esac
case "$damage" in
missing | unreadable | folder | link | dangling | hardlink | huge | pipe) ;;
*) cp "$path" "$work/damaged" ;;
esac

# The records a kept file's whole lines held, themselves: the cloud's log goes on from exactly those, and of
# the requests still unsent ("written offline <n>", each in the list or the journal), those whose line the
# damage left whole are still there to send after the run, and only those.
records_kept() {
    case "$file" in
    database/log)
        # In the order they were written: the used folder's own, where the damage put them out of it.
        in_order="$work/damaged"
        [ "$damage" != swapped ] || in_order="$out/used/$file"
        [ "$(head -n "$lines" "$in_order")" = "$(head -n "$lines" "$path")" ] || echo "; the log does not go on from its whole records" ;;
    */requests.json | */requests.log)
        for n in 1 2 3 4 5; do
            note="\"written offline $n\""
            if grep -qF "$note" "$out/used/$file"; then
                head -n "$lines" "$work/damaged" | grep -qF "$note" && wanted=yes || wanted=no
            else
                wanted=yes
            fi
            cat "$folder/$dir/requests.json" "$folder/$dir/requests.log" 2>/dev/null | grep -qF "$note" && kept=yes || kept=no
            [ "$wanted" = "$kept" ] || echo "; the request \"written offline $n\" wanted still unsent: $wanted, still unsent: $kept"
        done ;;
    esac
}

# The file a run keeps again, started fresh, as a sound run on the used folder leaves it (reference/):
# fetched from the cloud again, or made anew in the form it has.
filled_again() {
    was="$out/reference/$file"
    case "$file" in
    */cache.json) cmp -s "$was" "$path" || echo "; the fresh cache is not what the cloud holds for it" ;;
    *.sqlite)
        # Rows run side by side read the same reference store: one reader's recovery of its log locks it
        # for a moment, so a read waits for the lock rather than print "database is locked".
        dump() { sqlite3 -cmd '.timeout 10000' "$1" .dump 2>&1; }
        [ "$(dump "$path")" = "$(dump "$was")" ] || echo "; the fresh store does not hold what a sound run's does" ;;
    auth/token_secret)
        grep -Eqx '[0-9a-f]{64}' "$path" && ! cmp -s "$path" "$out/used/$file" || echo "; no fresh secret was made" ;;
    */push_state.json | storage/objects/*)
        # Tokens, blob names and times are drawn anew; everything else as before.
        mask='s/"\(deviceToken\|registrationToken\|token\|blob\)":"[0-9a-f]\{32,64\}"/"\1":"hex"/g; s/"updatedAtMs":[0-9]\{13\}/"updatedAtMs":1/'
        [ "$(sed "$mask" "$path")" = "$(sed "$mask" "$was")" ] || echo "; the fresh $file is not what the cloud holds for it" ;;
    esac
}

listing() { find "$folder" -exec stat -c '%n %s %a %u %Y' {} + 2>/dev/null | sort; find "$folder" -type f -exec cksum {} + 2>/dev/null | sort; }
before=""
[ "$outcome" != refused ] || before=$(listing)  # a huge file's sum would read all of it
# A run that never ends (a pipe read as a file waits for a writer for ever) fails the row, and so does one
# that asks for more memory than a phone has (a file past its bound read whole): 4 GiB of address space. A
# sanitized build reserves terabytes of address space for its shadow memory at start, so there the sanitizer
# holds the bound instead and ends the run past it: the address sanitizer watches resident memory; the thread
# sanitizer has no such watch, and refuses any one allocation past 1 GiB (a file read whole is one), as its
# shadow takes several times the memory the program does. The entry gives the build's TANDIVO_SANITIZE.
# A run waits minutes for its launch to settle, not the executable's 20 s, which a row started among many on a
# loaded machine can miss with nothing wrong (a launch that settles ends the run at once, so a sound row costs
# no more).
bound_memory() {
    case "${TANDIVO_SANITIZE:-OFF}" in
    ON) export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=4096" ;;
    thread) export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}max_allocation_size_mb=1024" ;;
    *) ulimit -v 4194304 ;;
    esac
}
start() {
    (cd "$out" && bound_memory &&
     exec timeout -k 10 300 env TANDIVO_DATA="$folder" TANDIVO_RESOURCES="$out/resources" TANDIVO_SETTLE_LIMIT_MS=240000 $as_user ./tandivo) 2>&1
}
out_text=$(start)
code=$?
[ "$code" -ne 124 ] && [ "$code" -ne 137 ] || { echo "FAIL: $file $damage, wanted $outcome: the run did not end within 300 s"; exit 1; }
aside="$folder/$main.damaged-1$suffix"
dir=$(dirname "$file")
named=$(printf '%s\n' "$out_text" | grep -cF "$(basename "$main").damaged-1")

problem=""
case "$outcome" in
refused)
    [ "$code" -ne 0 ] || problem="exit status 0"
    [ "$(printf '%s\n' "$out_text" | wc -l)" -eq 1 ] || problem="$problem; more than one line printed"
    printf '%s\n' "$out_text" | grep -qF "cannot be used: $path " || problem="$problem; no refusal naming it"
    [ "$before" = "$(listing)" ] || problem="$problem; the folder changed"
    [ "$damage" != link ] || cmp -s "$work/outside.was" "$work/outside" || problem="$problem; the file the link leads to changed"
    [ "$damage" != hardlink ] || { cmp -s "$work/outside.was" "$work/outside" && [ "$work/outside" -ef "$path" ]; } ||
        problem="$problem; the file under its second name changed, or is no longer the same file"
    [ ! -e "$work/nothing" ] || problem="$problem; a file was made where the link leads" ;;
aside | kept)
    [ "$code" -eq 0 ] && printf '%s\n' "$out_text" | grep -q "stopped cleanly" || problem="status $code, no clean stop"
    if [ "$damage" = huge ]; then
        [ "$(stat -c %s "$aside" 2>/dev/null)" = "$huge_bytes" ] &&
            cmp -s -n "$(stat -c %s "$work/before_it_grew")" "$work/before_it_grew" "$aside" ||
            problem="$problem; $main.damaged-1$suffix does not hold what the disk left"
    else
        cmp -s "$work/damaged" "$aside" || problem="$problem; $main.damaged-1$suffix does not hold what the disk left"
    fi
    [ "$named" -eq 1 ] || problem="$problem; $named log lines name $main.damaged-1 (one wanted)"
    if [ "$outcome" = kept ]; then
        # Every newline-ended line of the damaged file is a whole record, but one holding a value nested
        # deep (a journal's last); the line tells that many kept.
        nested=$(grep -c '\[\[\[\[\[\[\[\[' "$work/damaged")
        lines=$(($(wc -l <"$work/damaged") - nested))
        case "$file" in
        *.json) whole=$(grep -v '\[\[\[\[\[\[\[\[' "$work/damaged" | head -n "$lines" | grep -c '"key":')
                told="$whole whole requests kept" ;;
        *) told="kept its $lines whole records" ;;
        esac
        printf '%s\n' "$out_text" | grep -F "$(basename "$main").damaged-1" | grep -qF "$told" ||
            problem="$problem; the line does not tell \"$told\""
        problem="$problem$(records_kept)"
    elif [ "$fresh" = yes ]; then
        problem="$problem$(filled_again)"
    fi
    # Set aside once, never again: the next start finds nothing damaged (a reader that crashed on what
    # it kept would crash at every start).
    again=$(start)
    code=$?
    [ "$code" -eq 0 ] && printf '%s\n' "$again" | grep -q "stopped cleanly" || problem="$problem; the next start: status $code, no clean stop"
    ! printf '%s\n' "$again" | grep -qi "damaged" && [ -z "$(find "$folder" -name '*.damaged-2*')" ] ||
        problem="$problem; the next start finds damage again" ;;
started)
    [ "$code" -eq 0 ] && printf '%s\n' "$out_text" | grep -q "stopped cleanly" || problem="status $code, no clean stop"
    [ -z "$(find "$folder" -name '*.damaged-*')" ] || problem="$problem; something was set aside"
    ! printf '%s\n' "$out_text" | grep -qi "damaged" || problem="$problem; a line tells of damage" ;;
*) echo "FAIL: no outcome $outcome"; exit 1 ;;
esac
if [ -n "$problem" ]; then
    echo "FAIL: $file $damage, wanted $outcome: $problem"
    printf '%s\n' "$out_text" | tail -40
    # A second start that failed says why in its own output (a sanitizer's report among it).
    [ -z "${again:-}" ] || { echo "-- the next start:"; printf '%s\n' "$again" | tail -80; }
    exit 1
fi
echo "$file $damage: $outcome"
