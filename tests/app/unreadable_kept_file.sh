#!/bin/sh
# The tandivo executable, run as a plain user, on a used data folder holding one file or folder it cannot
# use: each file and folder there in turn is made the superuser's with no permissions (mode 000 only, when
# the check itself runs as a plain user). Every time it refuses at start with one message naming what it
# cannot use and why, exits with a non-zero status, and leaves the folder byte for byte as it was. Once all
# is given back, it starts on the folder again.
#   unreadable_kept_file.sh <tandivo> <tandivo_used_data_folder> <resources folder>
# Exits 77 (skipped) when run by the superuser and there is no plain user to run the executable as.
set -u
. "$(dirname "$0")/until_running.sh"
tandivo=$1
used=$2
resources=$3

work=$(mktemp -d) || exit 1
pid=""
trap '[ -z "$pid" ] || kill -KILL $pid 2>/dev/null; rm -rf "$work"' EXIT
# Copies the plain user can reach wherever the build is.
chmod 755 "$work"
cp "$tandivo" "$used" "$work/" && cp -R "$resources" "$work/resources" && chmod -R a+rX "$work" || exit 1
folder="$work/data"
mkdir "$folder" || exit 1

if [ "$(id -u)" -ne 0 ]; then
    as_user=""
    take() { chmod 000 "$1"; }
    give_back() { chmod "$2" "$1"; }
else
    if ! command -v setpriv >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
        echo "skipped: running as the superuser, and there is no plain user (nobody, through setpriv) to run tandivo as"
        exit 77
    fi
    group=$(id -g nobody)
    chown nobody:"$group" "$folder"
    as_user="setpriv --reuid=nobody --regid=$group --clear-groups"
    take() { chown root:root "$1" && chmod 000 "$1"; }
    give_back() { chown nobody:"$group" "$1" && chmod "$2" "$1"; }
fi
# The program as the plain user, in a subshell it replaces.
run() { (cd "$work" && exec env TANDIVO_DATA="$folder" TANDIVO_RESOURCES="$work/resources" $as_user "$@"); }

# A used folder: a start, a member's use, and a run killed while it held its store open.
run ./tandivo >/dev/null 2>&1 || { echo "FAIL: the first start failed"; exit 1; }
run ./tandivo_used_data_folder "$folder" >/dev/null 2>&1 || { echo "FAIL: the folder could not be used"; exit 1; }
: >"$work/killed.out"
# Replaced by the program itself, so that $! is its pid.
(cd "$work" && exec env TANDIVO_DATA="$folder" TANDIVO_RESOURCES="$work/resources" $as_user ./tandivo --until-stopped) \
    >"$work/killed.out" 2>&1 &
pid=$!
wait_until_running $pid "$work/killed.out" "the run to kill never settled"
kill -KILL $pid
wait $pid 2>/dev/null
pid=""

status=0
store="devices/phone/documents/test_marsek_MyTandivoDataBase.sqlite"
for kept in auth/accounts.json auth/token_secret database/log database/snapshot.json "$store" "$store-wal" "$store-shm" \
    devices/phone/library/auth_session.json devices/phone/library/push_state.json devices/phone/library/user_defaults.json \
    devices/phone/library/database/cache.json devices/phone/library/database/requests.json \
    devices/phone/library/database/requests.log push/registrations.json; do
    [ -f "$folder/$kept" ] || { echo "FAIL: the used folder has no $kept"; status=1; }
done

# Names, sizes, modes, owners and times of everything there; and the contents of each file.
listing() { find "$folder" -exec stat -c '%n %s %a %u %Y' {} + 2>/dev/null | sort; }
contents() { find "$folder" -type f -exec cksum {} + | sort; }
tested=0
for path in $(find "$folder" -mindepth 1 | sort); do
    mode=$(stat -c '%a' "$path")
    before=$(contents)
    take "$path" || exit 1
    state=$(listing)
    out=$(run ./tandivo 2>&1)
    code=$?
    changed=$(listing)
    give_back "$path" "$mode"
    after=$(contents)
    tested=$((tested + 1))
    problem=""
    [ "$code" -ne 0 ] || problem="exit status 0"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || problem="$problem; more than one line printed"
    printf '%s\n' "$out" | grep -qF "tandivo: the data folder $folder cannot be used: $path cannot be " ||
        problem="$problem; no refusal naming it"
    [ "$state" = "$changed" ] && [ "$before" = "$after" ] || problem="$problem; the folder changed"
    if [ -n "$problem" ]; then
        echo "FAIL: ${path#$folder/} made unusable: $problem"
        printf '%s\n' "$out"
        printf '%s\n' "$state" "$before" >"$work/before"
        printf '%s\n' "$changed" "$after" >"$work/after"
        diff "$work/before" "$work/after"
        status=1
    else
        echo "refused: $out"
    fi
done

out=$(run ./tandivo 2>&1)
code=$?
[ "$code" -eq 0 ] && printf '%s\n' "$out" | grep -q "stopped cleanly" ||
    { echo "FAIL: the folder given back does not start (status $code)"; printf '%s\n' "$out" | tail -5; status=1; }
echo "$tested files and folders made unusable in turn"
exit $status
