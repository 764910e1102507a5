# Sourced by the checks that stop a run of the executable: waits until the run started in the background as
# pid $1 has written "running until stopped" into the file $2. When the run ends first or a minute passes, the
# check fails with the message $3 and the file's contents.
wait_until_running() {
    tries=0
    until grep -q "running until stopped" "$2"; do
        tries=$((tries + 1))
        [ $tries -le 600 ] && kill -0 "$1" 2>/dev/null || { echo "FAIL: $3"; cat "$2"; exit 1; }
        sleep 0.1
    done
}
