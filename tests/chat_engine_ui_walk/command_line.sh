#!/bin/sh
# The chat screens walk's command line as a newcomer meets it. -h and --help list the walk's own options with
# status 0; anything else it does not take, the test framework's options among them, is refused before a
# step plays: status 2, the reason and the usage line on stderr, nothing on stdout and nothing made.
#   command_line.sh <chat_engine_ui_walk>
set -u
. "$(dirname "$0")/../app/command_cases.sh"
program=$1
name=chat_engine_ui_walk

for help in --help -h; do
    case_name=$help
    run $help
    [ "$code" -eq 0 ] || fail "exit status $code, not 0"
    [ -z "$err" ] || fail "something on stderr: $err"
    [ -z "$made" ] || fail "it made $made"
    printf '%s\n' "$out" | head -n 1 | grep -q '^usage: chat_engine_ui_walk ' || fail "it does not begin with the usage line: $out"
    for option in "[folder]" "--part <part> [folder]" "-h, --help"; do
        [ "$(printf '%s\n' "$out" | grep -cF -- "  $option  ")" -eq 1 ] || fail "no one line for $option"
    done
done

refused "the test framework's list" 'unexpected argument "--gtest_list_tests"' --gtest_list_tests
refused "the test framework's filter after a part" 'unexpected argument "--gtest_filter=*"' --part list '--gtest_filter=*'
refused "an argument after --help" 'unexpected argument "--help"' --help me
refused "a part the walk does not have" 'no part "nowhere"; the parts are list, conversation' --part nowhere
refused "--part without a part" 'no part ""' --part
refused "a second folder" 'unexpected argument "there"' here there
[ $status -eq 0 ] && echo "every case refused or answered as it should"
exit $status
