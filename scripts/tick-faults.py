#!/usr/bin/env python3
"""The faults of the ticks' rules, made by rule from the code itself.

The rules are the functions that decide a message's status and what is shown read: the engine's status
road (its handler's listeners, catch-up, restore and sends, its first page and the receipts of what the
page left, the message's never-down rule and the store's raise), the backend's receipts, readings and
recounts, and which conversation is open on a member's phone; and the engine's cursors (where a listener
starts, how a message takes the cloud's date, what a page back reads before, what the catch-up has heard,
where the conversation lists and the contacts start). In each such function every check is
removed in turn (a check that leaves, by a return, continue or break, never leaves; any other always
holds), every clause of a condition or of a returned truth is dropped in turn, and every comparison of
order is moved by one (< and <=, > and >=, each to the other); in the store's statements each clause of
their condition is dropped in turn. Last, so that the faults above keep their numbers, every bound taken by
std::min or std::max gives way to each of its two sides in turn, and the least or greatest of a range
(std::min_element, std::max_element) to its first. The cursors' faults come after all of those.

  scripts/tick-faults.py list               every fault, one a line: its number, file and what it changes
  scripts/tick-faults.py apply N            makes fault N in this copy of the checkout (the file is rewritten in
                                            place); refused in a checkout one commits from (one with .git):
                                            scripts/seed-tick-faults makes the copy (scripts/checkout-copy)
  scripts/tick-faults.py restore            puts back the file the fault in place changed (from the copy apply kept)
  scripts/tick-faults.py probe              puts a probe at the site of every fault at once, in a copy as apply
                                            does (scripts/seed-tick-faults --reach): one that changes nothing the
                                            code decides, and records each fault whose site ran and, where the
                                            faulted expression reads without writing, each that would have decided
                                            otherwise there
"""
import os
import re
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEPT = os.path.join(ROOT, "build", "tick-faults", "original")

# Where the rules live: each file with the functions (or, for the store, the statement) that hold them.
RULES = [
    ("chat_engine/ChatConversationHandler.cpp",
     ["isStatusApplied", "tookMessage", "restoreMessagesFromDB", "heldAsRestored", "connect", "unsettledAnswered", "statusRead",
      "applyStatusReads", "trustedStamp", "keepStatusesHeardUntil", "raiseStatusesQuietly", "raiseStatusInMemory",
      "messageAdded", "messageChanged", "settleSend"]),
    ("chat_engine/ChatMessage.h", ["raisesStatus"]),
    ("chat_engine/ChatDB.cpp", ["kRaiseStatus"]),
    ("chat_engine/ChatConversationsHandler.cpp",
     ["markReadWhenOpen", "setCurrentOpenConversationId", "conversationShown", "conversationHidden", "openTopShown"]),
    ("chat_engine_ui/ChatMessagesVC.cpp", ["showAsOpen", "hide"]),
    ("platform/chat_backend/chat_message_delivery.cpp",
     ["raise", "received", "seen", "markSeen", "settleGroupMessage", "raiseToLeast", "membersChanged"]),
    ("platform/chat_backend/chat_commit_handler.cpp", ["changed"]),
    # Listed last so that the faults above keep their numbers: the handler's first page and the receipts of
    # what it did not bring.
    ("chat_engine/ChatConversationHandler.cpp", ["newestPageRead", "receiveOlderThan"]),
]

# The engine's cursors, whose faults (their bounds among them) come after every fault of the rules above, so
# that those keep their numbers: where a conversation's listener starts and how far it has listened, how a
# message's date is taken from the cloud's, what a page back reads before, what the statuses' catch-up has
# heard, the one helper that keeps each point, and where the conversation lists and the contacts start.
CURSORS = [
    ("chat_engine/ChatConversationHandler.cpp",
     ["listenerStart", "keepListenedUntil", "takeCloudDates", "newBaseMessage", "loadOlderMessages",
      "readOlderFromTheCloud", "holdOlder", "catchUpStatuses"]),
    ("chat_engine/ChatUtil.cpp", ["keepPointAtLeast"]),
    ("chat_engine/ChatDB.cpp", ["kUpdateDate"]),
    ("chat_engine/ChatConversationsHandler.cpp", ["listenerStart", "keepListenedUntil"]),
    ("chat_engine/ChatContactsSynchronizer.cpp", ["lastQueryTime"]),
]


def blank_comments_and_strings(text):
    """The text with comments and the insides of literals blanked (same length): offsets stay true."""
    out = list(text)
    i = 0
    n = len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2) + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif text[i] in "\"'":
            quote = text[i]
            j = i + 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, j):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching(code, at, opening, closing):
    """The offset just past the bracket that closes the one at `at`."""
    depth = 0
    for i in range(at, len(code)):
        if code[i] == opening:
            depth += 1
        elif code[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
    raise ValueError("unbalanced " + opening)


def function_bodies(code, name):
    """(start, end) of the body of each definition of name: a member, a free function or a lambda-free body."""
    bodies = []
    for found in re.finditer(r"(?:::|\b)" + re.escape(name) + r"\s*\(", code):
        start = found.start() if code[found.start()] != ":" else found.start() + 2
        if start > 0 and (code[start - 1].isalnum() or code[start - 1] == "_"):
            continue
        params_end = matching(code, found.end() - 1, "(", ")")
        rest = code[params_end:]
        # A definition: qualifiers, an initialiser list perhaps, then its body; a call or declaration ends sooner.
        head = re.match(r"[\s\w:&*<>,]*?(?:->\s*[\w:<>]+\s*)?\{", rest)
        if not head:
            continue
        between = rest[: head.end() - 1]
        if ";" in between or "=" in between or "return" in between:
            continue
        # Preceded by a type (a definition), not by an operator or a dot (a call).
        before = code[:start].rstrip()
        if not before or before[-1] in ".>(,=!&|?+-":
            if not before.endswith("::"):
                continue
        body_start = params_end + head.end() - 1
        bodies.append((body_start, matching(code, body_start, "{", "}")))
    return bodies


def top_level_split(condition, operator):
    """The clauses of condition joined by operator at its outermost level (offsets relative to it)."""
    parts = []
    depth = 0
    last = 0
    i = 0
    while i < len(condition):
        ch = condition[i]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif depth == 0 and condition.startswith(operator, i):
            parts.append((last, i))
            last = i + len(operator)
            i += len(operator)
            continue
        i += 1
    parts.append((last, len(condition)))
    return parts


def clause_drops(text, code, start, end, what):
    """A fault for each clause of the expression text[start:end] dropped (&& and || clauses, outermost)."""
    faults = []
    condition = code[start:end]
    for operator in ("&&", "||"):
        parts = top_level_split(condition, operator)
        if len(parts) < 2:
            continue
        # The clause gives way to the value that leaves the others alone (true in a conjunction, false in a
        # disjunction): the rest of the text, its declarations and spacing among them, stays and compiles.
        neutral = "true" if operator == "&&" else "false"
        for index, (a, b) in enumerate(parts):
            clause = text[start + a:start + b]
            lead = len(clause) - len(clause.lstrip())
            trail = len(clause) - len(clause.rstrip())
            faults.append((start + a + lead, start + b - trail, neutral,
                           "%s: clause %d of %d (%s) dropped" % (what, index + 1, len(parts), " ".join(clause.split())),
                           ("clause", start, end, operator, [(start + x, start + y) for x, y in parts[index + 1:]])))
        break
    return faults


COMPARISON = re.compile(r"(?<![<>=!-])(<=|>=|<|>)(?![<>=])")
MOVED = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}


def comparisons(text, code, start, end, what):
    """A fault for each comparison of order in text[start:end] moved by one."""
    faults = []
    for found in COMPARISON.finditer(code, start, end):
        op = found.group(1)
        left = code[max(start, found.start() - 40):found.start()]
        # Template brackets are no comparison: "std::vector<int>", "static_cast<int>(...)".
        if op in ("<", ">") and re.search(r"(?:[A-Za-z_]\w*::)*(?:vector|optional|pair|map|set|cast|function|shared_ptr|"
                                          r"weak_ptr|unique_ptr|int\d+_t|size_t|string)\s*$", left):
            continue
        if op == ">" and re.search(r"<[\w:\s,]*$", left):
            continue
        line = text[text.rfind("\n", 0, found.start()) + 1:text.find("\n", found.start())].strip()
        faults.append((found.start(), found.end(), MOVED[op], "%s: %s moved to %s in \"%s\"" % (what, op, MOVED[op], line),
                       ("comparison", start, end)))
    return faults


BOUND = re.compile(r"\bstd::(min|max)(_element)?\s*\(")


def bound_faults(text, code, start, end, what):
    """A fault for each side of a std::min or std::max given the whole say, and for each std::min_element or
    std::max_element given way to the first of its range."""
    faults = []
    for found in BOUND.finditer(code, start, end):
        open_at = found.end() - 1
        close_at = matching(code, open_at, "(", ")")
        arguments = top_level_split(code[open_at + 1:close_at - 1], ",")
        call = " ".join(text[found.start():close_at].split())
        if found.group(2):
            first = text[open_at + 1 + arguments[0][0]:open_at + 1 + arguments[0][1]].strip()
            faults.append((found.start(), close_at, "(" + first + ")",
                           "%s: \"%s\" given way to the first of its range" % (what, call), ("bound",)))
            continue
        if len(arguments) != 2:
            continue
        for index, (a, b) in enumerate(arguments):
            side = text[open_at + 1 + a:open_at + 1 + b].strip()
            faults.append((found.start(), close_at, "(" + side + ")",
                           "%s: \"%s\" given way to side %d of 2 (%s)" % (what, call, index + 1, side), ("bound",)))
    return faults


def statement_after(code, at):
    """The statement (or block) that starts at or after `at`: (start, end)."""
    i = at
    while code[i].isspace():
        i += 1
    if code[i] == "{":
        return i, matching(code, i, "{", "}")
    depth = 0
    j = i
    while True:
        if code[j] in "([{":
            depth += 1
        elif code[j] in ")]}":
            depth -= 1
        elif code[j] == ";" and depth == 0:
            return i, j + 1
        j += 1


def leaves(code, start, end):
    """Whether the statement only leaves: a return, continue or break (with what comes before in its block)."""
    body = code[start:end].strip()
    if body.startswith("{"):
        body = body[1:-1].strip()
        statements = [s.strip() for s in body.split(";") if s.strip()]
        return bool(statements) and re.match(r"(return|continue|break)\b", statements[-1]) is not None
    return re.match(r"(return|continue|break)\b", body) is not None


def faults_of_function(text, code, start, end, what):
    faults = []
    for found in re.finditer(r"\bif\s*\(", code[start:end]):
        open_at = start + found.end() - 1
        close_at = matching(code, open_at, "(", ")") - 1
        condition = (open_at + 1, close_at)
        line = " ".join(text[condition[0]:condition[1]].split())
        statement = statement_after(code, close_at + 1)
        # An init-statement ("if (auto x = ...; test)") keeps its declaration: only the test changes. A
        # declaration alone tests that a value is there (a live owner, an answer, an error): without the
        # check the code would read what is not there, which is no rule of the ticks.
        semicolon = top_level_split(code[condition[0]:condition[1]], ";")
        if len(semicolon) > 1:
            condition = (condition[0] + semicolon[-1][0], condition[1])
        elif re.match(r"\s*(const\s+)?auto\b", code[condition[0]:condition[1]]):
            continue
        if leaves(code, *statement):
            replacement, meaning = "false", "never leaves"
        else:
            replacement, meaning = "true", "always holds"
        original = text[condition[0]:condition[1]]
        prefix = original[: len(original) - len(original.lstrip())]
        faults.append((condition[0], condition[1], prefix + replacement,
                       "%s: the check \"%s\" removed (%s)" % (what, line, meaning), ("check", condition[0], condition[1])))
        faults.extend(clause_drops(text, code, condition[0], condition[1], what + ": in \"" + line + "\""))
        faults.extend(comparisons(text, code, condition[0], condition[1], what))
    for found in re.finditer(r"\breturn\b", code[start:end]):
        expression_start = start + found.end()
        expression_end = statement_after(code, expression_start)[1] - 1
        expression = " ".join(text[expression_start:expression_end].split())
        faults.extend(clause_drops(text, code, expression_start, expression_end, what + ": returned \"" + expression + "\""))
        faults.extend(comparisons(text, code, expression_start, expression_end, what))
    return faults


def sql_faults(text, code, name, what):
    """Each clause of the WHERE of the statement named name dropped, but the one naming the row."""
    faults = []
    found = re.search(re.escape(name) + r"\s*=\s*\"", text)
    if not found:
        return faults
    start = found.end()
    end = text.find('";', start)
    statement = text[start:end]
    where = statement.find("WHERE ")
    tail = statement.find(" RETURNING", where)
    tail = len(statement) if tail < 0 else tail
    clauses = statement[where + 6:tail].split(" AND ")
    for index, clause in enumerate(clauses):
        if "Id =" in clause:
            continue
        kept = " AND ".join(c for k, c in enumerate(clauses) if k != index)
        faults.append((start + where + 6, start + tail, kept, "%s: the store's clause \"%s\" dropped" % (what, clause),
                       ("sql", name)))
    return faults


def all_faults():
    faults = []
    seen = set()
    for rules in (RULES, CURSORS):
        faults.extend(faults_of_rules(rules, seen))
    return faults


def faults_of_rules(rules, seen):
    faults = []
    # Appended after every other rule's faults, so that theirs keep their numbers.
    bounds = []
    for path, names in rules:
        with open(os.path.join(ROOT, path)) as f:
            text = f.read()
        code = blank_comments_and_strings(text)
        for name in names:
            if re.match(r"k[A-Z]", name):
                for fault in sql_faults(text, code, name, name):
                    faults.append((path,) + fault)
                continue
            bodies = function_bodies(code, name)
            if not bodies:
                raise SystemExit("%s: no function %s (the list of rules wants mending)" % (path, name))
            for start, end in bodies:
                for made, into in ((faults_of_function(text, code, start, end, name), faults),
                                   (bound_faults(text, code, start, end, name), bounds)):
                    for fault in made:
                        if (path,) + fault[:3] not in seen:
                            seen.add((path,) + fault[:3])
                            into.append((path,) + fault)
    return faults + bounds


# The probe: records, into the file TANDIVO_TICK_REACH names, once a process, each fault whose site ran
# ("N R"), whose fault would have decided otherwise than the code there ("N O"), and whose dropped clause
# decided there while the rest of its condition could not be weighed without reading what that clause
# guards or changing something ("N M"). It changes nothing the code decides.
PROBE_HELPER = """#ifndef TANDIVO_TICK_REACH_PROBE
#define TANDIVO_TICK_REACH_PROBE
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
namespace tick_reach {
inline void record(int n, char kind) {
    static std::mutex guard;
    static std::set<std::pair<int, char>> written;
    static const int fd = [] {
        const char* path = std::getenv("TANDIVO_TICK_REACH");
        return path ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    }();
    if (fd < 0) return;
    const std::lock_guard<std::mutex> lock(guard);
    if (!written.insert({n, kind}).second) return;
    const std::string line = std::to_string(n) + " " + kind + "\\n";
    if (::write(fd, line.data(), line.size()) < 0) return;
}
inline void reached(int n) { record(n, 'R'); }
inline void other(int n, bool differs) {
    if (differs) record(n, 'O');
}
inline bool at(int n, bool value, bool neutral, bool unweighed) {
    reached(n);
    if (unweighed && value != neutral) record(n, 'M');
    return value;
}
template <class T, class F>
T seen(T value, F weigh) {
    weigh(static_cast<const T&>(value));
    return value;
}
template <class T, class F>
std::decay_t<T> bound(int n, T&& value, F side) {
    reached(n);
    if (!(value == side())) record(n, 'O');
    return std::forward<T>(value);
}
template <class T>
std::decay_t<T> boundReached(int n, T&& value) {
    reached(n);
    return std::forward<T>(value);
}
}  // namespace tick_reach
#endif
"""

# What a probe may evaluate again: no assignment, step or call that writes, reads the store or counts work (a
# cost test counts the held messages looked at).
CHANGES = re.compile(r"\+\+|--|(?<![=!<>])=(?!=)|\b(?:insert|erase|push_back|emplace\w*|pop\w*|set[A-Z]\w*|update\w*|"
                     r"remove\w*|observe\w*|write\w*|async|notify\w*|raise\w*|mark\w*|keep\w*|apply\w*|send\w*|"
                     r"countWork|getSharedInstance|\w*Factory|heldMessage|findMessageInMemoryById)\s*\(")


def reads_through(clause, rest):
    """Whether rest reads through a name of clause (a pointer, an optional, an iterator the clause tests)."""
    for name in set(re.findall(r"[A-Za-z_]\w*", clause)):
        n = re.escape(name)
        if re.search(r"\*\s*%s\b|\b%s\s*(?:->|\[|\.\s*value\s*\(|\.\s*second|\.\s*first)" % (n, n), rest):
            return True
    return False


def probe_file(text, code, numbered):
    """The text with a probe at the site of each of its faults (number, fault)."""
    wraps = {}

    def wrap(start, end, kind):
        return wraps.setdefault((start, end, kind), [])

    for number, fault in numbered:
        _, start, end, replacement, _, site = fault
        kind = site[0]
        if kind in ("check", "comparison", "clause"):
            e_start, e_end = site[1], site[2]
            faulted = text[e_start:start] + replacement + text[end:e_end]
            faulted_code = code[e_start:start] + replacement + code[end:e_end]
            if kind == "check":
                test = "::tick_reach::reached(%d); ::tick_reach::other(%d, static_cast<bool>(@V@) != %s);" % (
                    number, number, replacement.strip())
            elif CHANGES.search(faulted_code):
                test = "::tick_reach::reached(%d);" % number if kind == "comparison" else ""
            elif kind == "clause" and reads_through(code[start:end], " ".join(code[a:b] for a, b in site[4])):
                test = ""
            else:
                test = ("::tick_reach::reached(%d); " % number if kind == "comparison" else "") + \
                    "::tick_reach::other(%d, !(@V@ == (%s)));" % (number, faulted)
            wrap(e_start, e_end, "expr").append(test)
            if kind == "clause":
                unweighed = "false" if test else "true"
                wrap(start, end, "clause").append((number, replacement, unweighed))
        elif kind == "bound":
            side = replacement
            pure = not CHANGES.search(blank_comments_and_strings(side))
            wrap(start, end, "bound").append((number, side if pure else None))
        elif kind == "sql":
            for use in re.finditer(r"\b%s\b(?!\s*=)" % re.escape(site[1]), code):
                wrap(use.start(), use.end(), "sql").append(number)
    order = sorted(wraps, key=lambda w: (w[0], -w[1], w[2] != "expr"))

    def render(at, end, inside):
        out = []
        while inside and inside[0][0] < end:
            outer = inside.pop(0)
            nested = []
            while inside and inside[0][1] <= outer[1] and inside[0][0] >= outer[0]:
                nested.append(inside.pop(0))
            out.append(text[at:outer[0]])
            inner = render(outer[0], outer[1], nested)
            out.append(dress(outer, inner))
            at = outer[1]
        out.append(text[at:end])
        return "".join(out)

    def dress(w, inner):
        start, end, kind = w
        made = wraps[w]
        if kind == "expr":
            name = "tick_reach_v%d" % start
            tests = " ".join(made).replace("@V@", name)
            return "::tick_reach::seen((%s), [&]([[maybe_unused]] const auto& %s) { %s })" % (inner, name, tests)
        if kind == "clause":
            for number, neutral, unweighed in made:
                inner = "::tick_reach::at(%d, static_cast<bool>(%s), %s, %s)" % (number, inner, neutral, unweighed)
            return inner
        if kind == "bound":
            for number, side in made:
                inner = ("::tick_reach::bound(%d, %s, [&] { return %s; })" % (number, inner, side) if side
                         else "::tick_reach::boundReached(%d, %s)" % (number, inner))
            return inner
        return "(%s%s)" % ("".join("::tick_reach::reached(%d), " % n for n in made), inner)

    return PROBE_HELPER + render(0, len(text), order)


def probe_all(faults):
    by_path = {}
    for number, fault in enumerate(faults, 1):
        by_path.setdefault(fault[0], []).append((number, fault))
    for path, numbered in by_path.items():
        full = os.path.join(ROOT, path)
        with open(full) as f:
            text = f.read()
        with open(full, "w") as f:
            f.write(probe_file(text, blank_comments_and_strings(text), numbered))


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("list", "apply", "restore", "probe"):
        print(__doc__)
        return 2
    faults = all_faults() if sys.argv[1] != "restore" else []
    if sys.argv[1] == "list":
        for number, fault in enumerate(faults, 1):
            print("%d\t%s\t%s" % (number, fault[0], fault[4]))
        return 0
    if sys.argv[1] == "restore":
        # The file apply named, not the fault's number read again: with the fault in place the code may make
        # fewer faults, and the number would name another file.
        with open(KEPT + ".path") as f:
            full = os.path.join(ROOT, f.read())
        # Put back with a new time, not the kept one: the object built with the fault is newer than the kept
        # file's time, and the build would take it as up to date.
        shutil.copyfile(KEPT, full)
        os.utime(full, None)
        os.remove(KEPT + ".path")
        return 0
    if os.path.exists(os.path.join(ROOT, ".git")):
        raise SystemExit("faults are made in a copy of the checkout, never in one to commit from: scripts/checkout-copy")
    if sys.argv[1] == "probe":
        probe_all(faults)
        return 0
    number = int(sys.argv[2])
    path, start, end, replacement = faults[number - 1][:4]
    full = os.path.join(ROOT, path)
    if os.path.exists(KEPT + ".path"):
        raise SystemExit("a fault is still in place (%s): restore it first" % KEPT)
    os.makedirs(os.path.dirname(KEPT), exist_ok=True)
    shutil.copy2(full, KEPT)
    with open(KEPT + ".path", "w") as f:
        f.write(path)
    with open(full) as f:
        text = f.read()
    with open(full, "w") as f:
        f.write(text[:start] + replacement + text[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
