#!/bin/sh
# Walks the rows of kept_files.table whose file matches the extended regular expression given, each through
# kept_file_damage.sh (a copy of the used data folder, one file damaged, the tandivo executable started on
# it), and fails when any row's outcome is not the table's. A run mostly waits out the launch screen's three
# seconds, so eight rows run at a time (KEPT_FILES_AT_ONCE others). Rows that cannot run here (an unreadable
# file needs a plain user when run by the superuser) are counted as skipped.
#   kept_files_walk.sh <out of kept_files_used.sh> <kept_files.table> <file regex>
set -u
out=$1
table=$2
pattern=$3
at_once=${KEPT_FILES_AT_ONCE:-8}
rows=$(grep -v '^#' "$table" | awk -v p="$pattern" 'NF && $1 ~ p')
[ -n "$rows" ] || { echo "FAIL: no row of the table matches $pattern"; exit 1; }
results=$(mktemp -d) || exit 1
trap 'rm -rf "$results"' EXIT
walked=0
# Read from a here-document, not a pipe, so that the count and the rows' jobs stay in this shell.
while read -r file damage outcome; do
    walked=$((walked + 1))
    (sh "$(dirname "$0")/kept_file_damage.sh" "$out" "$file" "$damage" "$outcome" >"$results/$walked.out" 2>&1
     echo $? >"$results/$walked.status") &
    [ $((walked % at_once)) -ne 0 ] || wait
done <<ROWS
$rows
ROWS
wait
failed=0
skipped=0
row=0
while [ $row -lt $walked ]; do
    row=$((row + 1))
    cat "$results/$row.out"
    case $(cat "$results/$row.status") in
    0) ;;
    77) skipped=$((skipped + 1)) ;;
    *) failed=$((failed + 1)) ;;
    esac
done
echo "$walked rows walked: $((walked - failed - skipped)) as the table says, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
