#!/bin/sh
# Fails when the used data folder of kept_files_used.sh keeps a file that no name of kept_files.table
# stands for (a name may be a shell pattern, for files named by a hash), when a name stands for no file
# there or a file matches two names (leftovers of an interrupted replacement aside), when a name lacks a row
# for some kind of damage or has two for one, or when a name falls in none or in more than one of the parts
# the table is walked in (extended regular expressions, as kept_files_walk.sh takes them).
#   kept_files_listed.sh <out of kept_files_used.sh> <kept_files.table> <part regex>...
set -uf  # no pathname expansion: the names may be patterns
out=$1
table=$2
shift 2
damages="missing unreadable folder empty torn short cut99 cut50 cut1 garbage shape link dangling hardlink huge pipe deep"
names=$(grep -v '^#' "$table" | awk 'NF { print $1 }' | sort -u)
status=0
fail() { echo "FAIL: $*"; status=1; }

found=$(cd "$out/used" && find . -type f ! -name '*.tmp-*' | sed 's|^\./||' | sort) || exit 1
for file in $found; do
    matches=0
    for name in $names; do
        # shellcheck disable=SC2254
        case $file in $name) matches=$((matches + 1)) ;; esac
    done
    [ "$matches" -eq 1 ] || fail "$file, kept in the used folder, matches $matches names of the table (one wanted)"
done
for name in $names; do
    matched=0
    for file in $found; do
        # shellcheck disable=SC2254
        case $file in $name) matched=1 ;; esac
    done
    [ "$matched" -eq 1 ] || fail "$name stands for no file of the used folder"
    parts=0
    for pattern in "$@"; do
        echo "$name" | grep -Eq "$pattern" && parts=$((parts + 1))
    done
    [ "$parts" -eq 1 ] || fail "$name is in $parts of the parts walked (one wanted)"
done
wrong=$(grep -v '^#' "$table" | awk -v d="$damages" '
    BEGIN { n = split(d, kinds, " "); for (i = 1; i <= n; i++) known[kinds[i]] = 1 }
    NF { rows[$1 " " $2]++; files[$1] = 1; if (!($2 in known)) print $1 " has a damage not in the list: " $2 }
    END { for (f in files) for (i = 1; i <= n; i++) if (rows[f " " kinds[i]] != 1)
              print f " has " rows[f " " kinds[i]] + 0 " rows for " kinds[i] " (one wanted)" }')
[ -z "$wrong" ] || fail "$wrong"
[ "$status" -ne 0 ] || echo "$(echo "$names" | wc -l) names for $(echo "$found" | wc -l) kept files, each with one row for every damage"
exit $status
