#!/bin/sh
# The tandivo executable's command line as a newcomer meets it. Arguments it does not take are refused before
# anything is made: status 2, the reason and the usage line on stderr, nothing on stdout, and neither the data
# folder nor a walk's folder made. -h and --help list every option README names, one line each, with status 0,
# and make nothing either.
#   command_line.sh <tandivo>
set -u
. "$(dirname "$0")/command_cases.sh"
program=$1
name=tandivo
printf 'a file\n' >"$work/blocker" || exit 1

refused "a slip of an option" 'unknown option "--until-stoped"' --until-stoped
refused "a short option it does not take" 'unknown option "-x"' -x
refused "a stray argument" 'unexpected argument "stray"' stray
refused "an empty argument" 'unexpected argument ""' ""
refused "an argument after --until-stopped" 'unexpected argument "now"' --until-stopped now
refused "an argument after --screens-areas" 'unexpected argument "all"' --screens-areas all
refused "an argument after --help" 'unexpected argument "me"' --help me
refused "a second folder after --screens" 'unexpected argument "there"' --screens here-pictures there
refused "a second area option" '--screens-long-area and --screens-area together' --screens-area sponsor x --screens-long-area chats
refused "an unknown option after a known one" 'unknown option "--fast"' --screens-area sponsor --fast
refused "--screens-area without an area" '--screens-area needs an area' --screens-area
refused "--screens-long-area with an option for the area" '--screens-long-area needs an area' --screens-long-area --trace
refused "an unknown option after --trace" 'unknown option "--verbose"' --trace --verbose
case_name="a settle limit that is not a number"
TANDIVO_SETTLE_LIMIT_MS=soon run
[ "$code" -eq 2 ] && [ -z "$made" ] && printf '%s\n' "$err" | grep -qF 'TANDIVO_SETTLE_LIMIT_MS is "soon"' ||
    fail "status $code, made \"$made\", stderr: $err"

# An area the walk does not have: refused as the rest, naming the areas.
refused "an unknown area" 'no area "nowhere"; the areas are shell, ' --screens-area nowhere pictures
refused "an unknown area of the long walk" 'no area "nowhere"; the areas are shell, ' --screens-long-area nowhere

# A walk's folder it cannot make: refused on stderr with status 1, nothing on stdout.
case_name="a walk's folder under a file"
run --screens-area sponsor "$work/blocker/pictures"
[ "$code" -eq 1 ] || fail "exit status $code, not 1"
[ -z "$out" ] || fail "something on stdout: $out"
printf '%s\n' "$err" | grep -qF "cannot make $work/blocker/pictures" || fail "stderr does not say so: $err"

# The help: every option README's command lines use, each on a line of its own.
for help in --help -h; do
    case_name="$help"
    run $help
    [ "$code" -eq 0 ] || fail "exit status $code, not 0"
    [ -z "$err" ] || fail "something on stderr: $err"
    [ -z "$made" ] || fail "it made $made"
    printf '%s\n' "$out" | head -n 1 | grep -q '^usage: tandivo ' || fail "it does not begin with the usage line"
    for option in "(no option)" "--until-stopped" "--screens [folder]" "--screens-area <area> [folder]" \
                  "--screens-long [folder]" "--screens-long-area <area> [folder]" "--screens-areas" "--trace" \
                  "-h, --help"; do
        [ "$(printf '%s\n' "$out" | grep -cF -- "  $option  ")" -eq 1 ] || fail "no one line for $option"
    done
done
[ $status -eq 0 ] && echo "every case refused or answered as it should"
exit $status
