#!/bin/sh
# The tandivo executable given a data folder it cannot use: it refuses at start with one message naming the
# folder and the reason, exits with a non-zero status, and changes nothing there.
#   unusable_data_folder.sh <tandivo> file       the folder's path is a file
#   unusable_data_folder.sh <tandivo> read-only  a folder nothing can be written into: its permission bits for
#                                                a plain user; for the superuser, whom those do not stop, the
#                                                immutable attribute (exit 77, skipped, where it cannot be set)
set -u
tandivo=$1
kind=$2
work=$(mktemp -d) || exit 1
folder="$work/data"
cleanup() {
    chattr -i "$folder" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

case "$kind" in
file)
    printf 'not a folder\n' >"$folder"
    reason="it is not a folder"
    ;;
read-only)
    mkdir "$folder" && printf 'kept\n' >"$folder/kept.txt" || exit 1
    if [ "$(id -u)" -ne 0 ]; then
        chmod 500 "$folder"
    elif ! chattr +i "$folder" 2>/dev/null; then
        echo "skipped: running as the superuser, and the immutable attribute cannot be set in $work"
        exit 77
    fi
    reason="no file can be made in it"
    ;;
*)
    echo "unknown case $kind"
    exit 1
    ;;
esac

# Names, sizes, modes, times and contents of everything there.
state() { find "$folder" -exec stat -c '%n %s %a %Y' {} + | sort && find "$folder" -type f -exec cat {} + | cksum; }
before=$(state)
out=$(TANDIVO_DATA="$folder" "$tandivo" 2>&1)
code=$?
after=$(state)
echo "$out"

status=0
[ "$code" -ne 0 ] || { echo "FAIL: exit status 0"; status=1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "FAIL: more than one line printed"; status=1; }
printf '%s\n' "$out" | grep -qF "tandivo: the data folder $folder cannot be used: $reason" ||
    { echo "FAIL: no message naming the folder and the reason \"$reason\""; status=1; }
[ "$before" = "$after" ] || { echo "FAIL: the folder changed"; printf 'before:\n%s\nafter:\n%s\n' "$before" "$after"; status=1; }
exit $status
