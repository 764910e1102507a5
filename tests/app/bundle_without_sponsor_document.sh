#!/bin/sh
# The tandivo executable given a bundle that lacks the sponsor document: it says the document is not
# published and goes on, settling on the log-in screen with status 0, never a crash.
#   bundle_without_sponsor_document.sh <tandivo> <resources folder>
set -u
tandivo=$1
resources=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cp -R "$resources" "$work/resources" && rm "$work/resources/Nota_79.pdf" || exit 1
TANDIVO_DATA="$work/data" TANDIVO_RESOURCES="$work/resources" "$tandivo" >"$work/out" 2>&1
code=$?
grep "^tandivo: sponsor" "$work/out"

status=0
[ $code -eq 0 ] || { echo "FAIL: exit status $code, not 0"; tail -5 "$work/out"; status=1; }
grep -qx "tandivo: sponsor document not published: the bundle has no Nota_79.pdf" "$work/out" ||
    { echo "FAIL: no line saying the bundle has no sponsor document"; status=1; }
grep -q "screen on top: the log-in screen" "$work/out" || { echo "FAIL: the launch did not settle on the log-in screen"; status=1; }
exit $status
