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
results=$(mktemp -d) || exit 1
trap 'rm -rf "$results"' EXIT
grep -v '^#' "$table" | awk -v p="$pattern" 'NF && $1 ~ p' >"$results/rows"
walked=$(wc -l <"$results/rows")
[ "$walked" -gt 0 ] || { echo "FAIL: no row of the table matches $pattern"; exit 1; }
# A row starts as soon as one before it ends, not in waves: a refused row ends at once, while a row set
# aside starts the executable twice, and a wave would wait for its slowest row with its other places idle.
seq "$walked" | xargs -n 1 -P "$at_once" sh -c '
    results=$1 damage=$2 out=$3 row=$4
    set -f  # a name may be a pattern, for kept_file_damage.sh to match
    set -- $(sed -n "${row}p" "$results/rows")
    sh "$damage" "$out" "$1" "$2" "$3" >"$results/$row.out" 2>&1
    echo $? >"$results/$row.status"' kept_files_walk "$results" "$(dirname "$0")/kept_file_damage.sh" "$out"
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
