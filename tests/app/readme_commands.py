"""The commands of README and of the documents it links, each played by the suite as written.

Every command README or a document under docs/ gives (its indented command lines, and the commands it names
in running text) is either
a command of scripts/run, which an entry of the suite must play as written, one of the suite's own tools,
which run the suite or rebuild the checkout it runs in and so cannot be entries of it, or another script,
which an entry must run. An entry plays "scripts/run <arguments>" when its command line ends in scripts/run
and those arguments: <area> stands for every area the walk lists and <part> for every part of the chat
screens walk, each of which must be played; [folder] for a folder, given or not. scripts/run --help, which
builds nothing, must list every command of scripts/run README gives and say of each of the executable's
options what `tandivo --help` says. Prints each command with the entries that play it and fails on a command
no entry plays or that is none of these, or on an option the help leaves out or words otherwise.

    readme_commands.py <README.md> <build folder> <tandivo> <chat_engine_ui_walk>

The documents are the *.md files of docs/ beside README.md.
"""
import glob
import itertools
import json
import os
import re
import shlex
import subprocess
import sys

RUN = "scripts/run"
# The suite's own tools: each runs the suite, or rebuilds the checkout, that an entry would run in.
SUITE_TOOLS = {
    "scripts/test": "builds and runs the whole suite",
    "scripts/seeds": "runs the whole suite under many seeds",
    "scripts/weaken-rules": "walks the tables of roles against weakened rules (the suite walks a sample of it)",
    "scripts/remove-kept-checks": "removes checks in a copy of the checkout and rebuilds that",
    "scripts/seed-tick-faults": "seeds faults into a copy of the checkout and rebuilds that",
    "scripts/setup": "runs at the start of every build, so of every entry that plays scripts/run",
}


def readme_commands(readme):
    """The commands README gives: (text, whether written as a command line of its own)."""
    commands = []
    for line in readme.splitlines():
        if line.startswith("    ") and not line.startswith("     "):
            # A command line, with what it does after two spaces or more.
            commands.append((re.split(r"\s{2,}", line.strip())[0], True))
        for span in re.findall(r"`([^`]+)`", line):
            if re.search(r"(^|\s)scripts/[\w-]+(\s|$)", span):
                commands.append((span, False))
    return commands


def program_of(tokens):
    """The script a command runs: its first word that is no VARIABLE=value."""
    for token in tokens:
        if not re.match(r"^[A-Z_]+=", token):
            return token
    return ""


def expansions(arguments, areas, parts):
    """Every way of playing arguments: <area> and <part> given each value, [folder] kept as optional."""
    choices = []
    for token in arguments:
        if token == "<area>":
            choices.append(areas)
        elif token == "<part>":
            choices.append(parts)
        else:
            choices.append([token])
    return [list(chosen) for chosen in itertools.product(*choices)]


def plays(pattern, played):
    """Whether arguments played are pattern's, a [folder] standing for one folder or none."""
    if not pattern:
        return not played
    head, rest = pattern[0], pattern[1:]
    if head == "[folder]":
        return plays(rest, played) or (bool(played) and not played[0].startswith("-") and plays(rest, played[1:]))
    return bool(played) and played[0] == head and plays(rest, played[1:])


def help_rows(text):
    """The option rows of a help text: its lines after the usage line, as (options, what they do)."""
    rows = {}
    for line in text.splitlines()[1:]:
        parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
        if len(parts) == 2:
            rows[parts[0]] = parts[1]
    return rows


def without_optional(pattern):
    return [token for token in pattern if not token.startswith("[")]


def main():
    readme_path, build, tandivo, chat_walk = sys.argv[1:5]
    root = os.path.dirname(os.path.abspath(readme_path))
    commands = []
    for path in [readme_path] + sorted(glob.glob(os.path.join(root, "docs", "*.md"))):
        with open(path, encoding="utf-8") as document:
            commands += readme_commands(document.read())
    areas = subprocess.run([tandivo, "--screens-areas"], capture_output=True, text=True, check=True).stdout.split()
    usage = subprocess.run([chat_walk, "--part"], capture_output=True, text=True).stderr
    parts = re.search(r"--part ([\w|]+)", usage).group(1).split("|")
    listed = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True,
                                       text=True, check=True).stdout)
    entries = []
    for test in listed["tests"]:
        command = test.get("command", [])
        at = [i for i, token in enumerate(command) if token.endswith("/" + RUN)]
        if at:
            entries.append((test["name"], command[at[-1] + 1:]))

    lines = [(shlex.split(text)[1:], text) for text, own in commands if own and program_of(shlex.split(text)) == RUN]
    problems = []
    for text, own in commands:
        tokens = shlex.split(text)
        program = program_of(tokens)
        if program in SUITE_TOOLS:
            print(f"{text}: not played, the suite's own tool ({SUITE_TOOLS[program]})")
            continue
        if program != RUN:
            if program.startswith("scripts/"):
                # Any other script README gives is played by an entry that runs it.
                players = [test["name"] for test in listed["tests"]
                           if any(token.endswith("/" + program) for token in test.get("command", []))]
                if players:
                    print(f"{text}: played by {', '.join(players)}")
                else:
                    problems.append(f"{text}: no entry of the suite plays {program}")
            continue
        pattern = tokens[tokens.index(RUN) + 1:]
        # A command named in the text that is a command line's with its optional parts left out is played there.
        if not own and any(without_optional(line) == pattern for line, _ in lines):
            continue
        for values in expansions(pattern, areas, parts):
            players = [name for name, played in entries if plays(values, played)]
            shown = " ".join([RUN] + values)
            if players:
                print(f"{shown}: played by {', '.join(players)}")
            else:
                problems.append(f"{shown}: no entry of the suite plays it")
    run = os.path.join(root, RUN)
    run_help = help_rows(subprocess.run([run, "--help"], capture_output=True, text=True, check=True).stdout)
    for options, says in help_rows(subprocess.run([tandivo, "--help"], capture_output=True, text=True,
                                                  check=True).stdout).items():
        if run_help.get(options) != says:
            problems.append(f"{RUN} --help says of {options} \"{run_help.get(options)}\", tandivo --help \"{says}\"")
    for pattern, text in lines:
        if pattern and not any(options.split(", ")[-1] == " ".join(pattern) for options in run_help):
            problems.append(f"{RUN} --help does not list {text}")
    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print(f"every command of README and docs/ played ({len(entries)} entries play scripts/run)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
