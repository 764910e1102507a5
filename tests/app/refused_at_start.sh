#!/bin/sh
# The tandivo executable meeting at start a failure no data folder shows: a port it cannot take, a disk that
# refuses to open a file to append to, refuses a write, fails a read or a sync, a folder whose mode cannot be
# narrowed. The library given (refused_calls.c, loaded with LD_PRELOAD) refuses the calls each case names, most
# on a fresh data folder: the failure is said in its own words, and then the run either refuses to go on (no
# chat backend, status 1) or settles on the log-in screen (status 0). The cases run side by side.
#   refused_at_start.sh <tandivo> <refused_calls library>
set -u
tandivo=$1
library=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# A sanitized build's runtime would otherwise refuse a library loaded ahead of it.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS

# One case: its status, the line that says the failure, and the line after it later in the output (each a
# basic regular expression matching a whole line); a failure's account in <case>.failed.
check() {
    name=$1 refusal=$2 want=$3 said=$4 after=$5
    env "$refusal" LD_PRELOAD="$library" TANDIVO_DATA="$work/$name" "$tandivo" >"$work/$name.out" 2>&1
    code=$?
    at=$(grep -nx "$said" "$work/$name.out" | head -1 | cut -d: -f1)
    then_at=$(grep -nx "$after" "$work/$name.out" | head -1 | cut -d: -f1)
    if [ $code -ne "$want" ] || [ -z "$at" ] || [ -z "$then_at" ] || [ "$then_at" -le "$at" ]; then
        { echo "FAIL: $name ($refusal): status $code (wanted $want); wanted \"$said\", then \"$after\":"
          sed 's/^/    /' "$work/$name.out"; } >"$work/$name.failed"
    fi
}

# A case starts on a fresh data folder, but for those made here under their names from one started folder: one
# whose cloud database log, one whose phone's request journal has a torn last line, which the next start copies
# aside and writes anew whole.
started="$work/started"
if ! TANDIVO_DATA="$started" "$tandivo" >"$work/started.out" 2>&1; then
    echo "FAIL: the start that makes the folder for the torn journals failed:"
    cat "$work/started.out"
    exit 1
fi
cp -a "$started" "$work/no database rewrite"
printf '0123456789abcdef {"torn":' >>"$work/no database rewrite/database/log"
# The phone's journal keeps a whole record before the torn one (its check the 64-bit FNV-1a of the text), so that
# its rewrite has a line to write.
cp -a "$started" "$work/no phone journal rewrite"
printf '5a835eff360880a1 {"answered":1,"sequence":1}\n0123456789abcdef {"torn":' \
    >>"$work/no phone journal rewrite/devices/phone/library/database/requests.log"

# case | the refusal | the status | the line that says the failure | the line after it
# (A push subscription is answered on the cloud's own thread, maybe after the launch settled: only the run's
# last line, after its queues drained, surely follows it.)
while IFS='|' read -r name refusal want said after; do
    check "$name" "$refusal" "$want" "$said" "$after" &
done <<'EOF'
no loopback port|REFUSED_BIND=1|1|tandivo: video sessions not started: tandivo.net 7: the loopback server cannot start: no free port on 127.0.0.1|tandivo: the chat backend did not start: tandivo.net 7: the loopback server cannot start: no free port on 127.0.0.1
no storage write|REFUSED_WRITE=/storage/blobs/|0|tandivo: sponsor document not stored: tandivo.cloud.storage 1: The file cannot be stored: posix 28: write .*/storage/blobs/[0-9a-f]*: No space left on device|tandivo: screen on top: the log-in screen
no storage read|REFUSED_READ=/storage/objects/|0|tandivo: sponsor document has no address: tandivo.cloud.storage 1: The file cannot be read now: posix 5: .*/storage/objects/[0-9a-f]*.json cannot be read (Input/output error)|tandivo: screen on top: the log-in screen
no database write|REFUSED_WRITE=/database/log|0|tandivo: video session constants not stored: tandivo.cloud.database 6: Cannot write .*/database/log: No space left on device|tandivo: screen on top: the log-in screen
no database open|REFUSED_APPEND=/database/log$|1|database: cannot keep the tree on disk, serving nothing this run: tandivo.cloud.database 6: Cannot open .*/database/log: Permission denied|tandivo: the cloud's database cannot be used: The database cannot be kept on disk: tandivo.cloud.database 6: Cannot open .*/database/log: Permission denied
no database rewrite|REFUSED_WRITE=/database/log.tmp-|1|database: cannot keep the tree on disk, serving nothing this run: tandivo.cloud.database 6: Cannot write anew .*/database/log: posix 28: write .*/database/log.tmp-[0-9]*-[0-9]*: No space left on device|tandivo: the cloud's database cannot be used: The database cannot be kept on disk: tandivo.cloud.database 6: Cannot write anew .*/database/log: .*
no phone journal|REFUSED_APPEND=/requests.log$|0|database: keeping the requests without a journal: tandivo.cloud.database 6: Cannot open .*/requests.log: Permission denied|tandivo: screen on top: the log-in screen
no phone journal rewrite|REFUSED_WRITE=/requests.log.tmp-|0|database: keeping the requests without a journal: tandivo.cloud.database 6: Cannot write anew .*/requests.log: posix 28: write .*/requests.log.tmp-[0-9]*-[0-9]*: No space left on device|tandivo: screen on top: the log-in screen
no file sync|REFUSED_SYNC=/auth/token_secret.tmp|0|AuthServer: cannot keep the token secret, tokens will not survive a restart: posix 5: fsync .*/auth/token_secret.tmp-[0-9]*-[0-9]*: Input/output error|tandivo: screen on top: the log-in screen
no folder sync|REFUSED_SYNC=/auth$|0|AuthServer: cannot keep the token secret, tokens will not survive a restart: posix 5: fsync folder .*/auth: Input/output error|tandivo: screen on top: the log-in screen
no registrations sync|REFUSED_SYNC=/push/registrations.json$|0|Subscription to channel test_marsek_news_ALL failed: The subscription cannot be kept: posix 5: fdatasync .*/push/registrations.json: Input/output error|tandivo: stopped cleanly
no owner-only folder|REFUSED_CHMOD=/push$|0|PushServer: cannot make its folder: posix 1: chmod .*/push: Operation not permitted|tandivo: screen on top: the log-in screen
no strings read|REFUSED_READ=/strings/|0|StringTables: no table at .*/strings/.*[.]json|tandivo: screen on top: the log-in screen
EOF
wait
if ls "$work"/*.failed >/dev/null 2>&1; then
    cat "$work"/*.failed
    exit 1
fi
echo "each failure at start said, and the run refused or settled as it should"
