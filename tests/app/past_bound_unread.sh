#!/bin/sh
# A kept file grown past its bound is set aside unread: the start that finds it moves it aside from its size
# alone and goes on with a fresh one, so a file of any size costs no more than its look. Each case grows one
# kept file of a started data folder to 5 GiB (with a hole, taking no disk) and refuses every read of it (the
# library given, refused_calls.c, loaded with LD_PRELOAD): a start that read it would meet the refusal and say
# so. The case wants the set-aside said, then a clean stop, status 0. The cases run side by side.
#   past_bound_unread.sh <tandivo> <refused_calls library>
set -u
tandivo=$1
library=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# A sanitized build's runtime would otherwise refuse a library loaded ahead of it.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS

started="$work/started"
if ! TANDIVO_DATA="$started" "$tandivo" >"$work/started.out" 2>&1; then
    echo "FAIL: the start that makes the folder failed:"
    cat "$work/started.out"
    exit 1
fi

# One case: the kept file, as a path in the data folder (a pattern standing for the one file it names there);
# a failure's account in <case>.failed.
check() {
    name=$1 pattern=$2
    folder="$work/$name"
    cp -a "$started" "$folder"
    # shellcheck disable=SC2086  # the pattern is expanded on purpose
    set -- "$folder"/$pattern
    file=${1#"$folder"/}
    truncate -s 5G "$folder/$file"
    env REFUSED_READ="/$file\$" LD_PRELOAD="$library" TANDIVO_DATA="$folder" "$tandivo" >"$work/$name.out" 2>&1
    code=$?
    said=".* $folder/$file is damaged (5368709120 bytes, past its bound of [0-9]*); moved it aside as ${file##*/}.damaged-1.*"
    at=$(grep -nx "$said" "$work/$name.out" | head -1 | cut -d: -f1)
    then_at=$(grep -nx "tandivo: stopped cleanly" "$work/$name.out" | head -1 | cut -d: -f1)
    if [ $code -ne 0 ] || [ -z "$at" ] || [ -z "$then_at" ] || [ "$then_at" -le "$at" ]; then
        { echo "FAIL: $file grown past its bound: status $code (wanted 0); wanted \"$said\", then a clean stop:"
          sed 's/^/    /' "$work/$name.out"; } >"$work/$name.failed"
    fi
}

# case | the kept file
while IFS='|' read -r name pattern; do
    check "$name" "$pattern" &
done <<'EOF'
accounts|auth/accounts.json
token secret|auth/token_secret
database log|database/log
database snapshot|database/snapshot.json
push registrations|push/registrations.json
storage metadata|storage/objects/*.json
session|devices/phone/library/auth_session.json
push state|devices/phone/library/push_state.json
user defaults|devices/phone/library/user_defaults.json
phone cache|devices/phone/library/database/cache.json
request list|devices/phone/library/database/requests.json
request journal|devices/phone/library/database/requests.log
EOF
wait
if ls "$work"/*.failed >/dev/null 2>&1; then
    cat "$work"/*.failed
    exit 1
fi
echo "each kept file past its bound set aside unread, and the run went on to a clean stop"
