#!/bin/sh
# The tandivo executable starting on a data folder where an earlier run was killed while it replaced files:
# the temporary copies it left (<file>.tmp-<pid>-<n>, of a process that no longer runs) are removed, and
# nothing else is.
#   replace_leftovers.sh <tandivo>
set -u
tandivo=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
folder="$work/data"
TANDIVO_DATA="$folder" "$tandivo" >/dev/null 2>&1 || { echo "FAIL: the first start failed"; exit 1; }
# A pid above the kernel's largest: no process has it.
gone=2147483646
printf 'half' >"$folder/auth/token_secret.tmp-$gone-0"
printf 'half' >"$folder/devices/phone/library/user_defaults.json.tmp-$gone-3"
printf 'mine' >"$folder/devices/phone/library/notes.tmp-x-1"
out=$(TANDIVO_DATA="$folder" "$tandivo" 2>&1)
code=$?
printf '%s\n' "$out" | grep "^tandivo:"

status=0
[ $code -eq 0 ] || { echo "FAIL: exit status $code"; status=1; }
printf '%s\n' "$out" | grep -qx "tandivo: removed 2 leftover temporary files of an interrupted run" ||
    { echo "FAIL: no line saying 2 leftovers were removed"; status=1; }
for left in "auth/token_secret.tmp-$gone-0" "devices/phone/library/user_defaults.json.tmp-$gone-3"; do
    [ ! -e "$folder/$left" ] || { echo "FAIL: $left is still there"; status=1; }
done
[ -f "$folder/devices/phone/library/notes.tmp-x-1" ] || { echo "FAIL: a file of another name was removed"; status=1; }
exit $status
