#!/bin/sh
# The tandivo executable given a database rules file nested 10,000 levels deep: it refuses to start with one
# line saying the rules did not load and why, status 1, and no crash.
#   deep_rules.sh <tandivo> <resources folder>
set -u
tandivo=$1
resources=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cp -R "$resources" "$work/resources" || exit 1
awk 'BEGIN {
    printf "{\"rules\": ";
    for (i = 0; i < 10000; i++) printf "{\"a\": ";
    printf "{\".read\": true}";
    for (i = 0; i < 10000; i++) printf "}";
    printf "}\n";
}' >"$work/resources/rules/database.rules.json" || exit 1
TANDIVO_DATA="$work/data" TANDIVO_RESOURCES="$work/resources" "$tandivo" >"$work/out" 2>&1
code=$?
grep "^tandivo: the cloud rules" "$work/out" | cut -c1-200

status=0
[ $code -eq 1 ] || { echo "FAIL: exit status $code, not 1"; status=1; }
grep -q "^tandivo: the cloud rules did not load: .*nested more than 64 levels deep" "$work/out" ||
    { echo "FAIL: no line saying the rules are nested too deep"; status=1; }
exit $status
