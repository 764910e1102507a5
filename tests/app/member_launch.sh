#!/bin/sh
# The tandivo executable started on a data folder where the phone remembers a member the cloud knows: the
# log-in screen logs the member in by itself, and the launch settles on the root once the log-in screen is
# gone (the first opening's loading screen first). When the authentication service's session is gone, the
# log-in screen tries, gives up and waits for the password: the launch settles on it. When the cloud says
# this build is too old, the log-in screen says so in an alert that waits for the member's tap: no screen
# the launch waits for, so it does not settle, whatever its limit. Each case on a folder of its own, made by
# member_data_folder with the cloud's minimum version; the cases run side by side.
#   member_launch.sh <tandivo> <tandivo_member_data_folder>
set -u
tandivo=$1
member=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# One case: the folder made, the launch's top screen and status; a failure's account in <case>.failed.
check() {
    name=$1 version=$2 session=$3 limit=$4 top=$5 want=$6
    folder="$work/$name"
    # (The session's word unquoted: none when it is empty.)
    if ! "$member" "$folder" "$version" $session >"$folder.made" 2>&1; then
        { echo "FAIL: $name: the folder was not made:"; tail -20 "$folder.made"; } >"$folder.failed"
        return
    fi
    TANDIVO_SETTLE_LIMIT_MS="$limit" TANDIVO_DATA="$folder" "$tandivo" >"$folder.out" 2>&1
    code=$?
    if [ $code -ne "$want" ] || ! grep -qx "tandivo: screen on top: $top" "$folder.out"; then
        { echo "FAIL: $name (minimum version $version): status $code (wanted $want), not \"screen on top: $top\":"
          sed 's/^/    /' "$folder.out"; } >"$folder.failed"
    fi
}

# case | the cloud's minimum version | the session | the settle limit in ms | the top screen | the status
# (A launch that settles answers as soon as it does: a minute leaves a build under a sanitizer room for the
# log-in and the first opening's download; an alert's launch never settles, so its limit is the case's time.)
while IFS='|' read -r name version session limit top want; do
    check "$name" "$version" "$session" "$limit" "$top" "$want" &
done <<'EOF'
allowed|105||60000|the tab bar root|0
session gone|105|--session-gone|60000|the log-in screen|0
too old|106||8000|the launch did not settle in time|3
EOF
wait
if ls "$work"/*.failed >/dev/null 2>&1; then
    cat "$work"/*.failed
    exit 1
fi
echo "the remembered member logged in by itself, or waited for on the log-in screen; an alert left the launch unsettled"
