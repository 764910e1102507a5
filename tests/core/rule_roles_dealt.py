"""Every row of the tables of roles runs in exactly one entry of the suite.

The rows are tests of one program, left out of its discovered entries and dealt over entries of their own.
Each of the program's entries is asked what it runs: an entry the test framework shards runs its share with
the rows only named (TANDIVO_RULE_ROWS_NAMED_ONLY: each row skips at once), any other has its filter matched
against the rows as the framework matches it. Fails naming a row that no entry runs or that two entries run.

    rule_roles_dealt.py <ctest> <build folder> <program> <prefix of the rows' names>
"""
import fnmatch
import json
import os
import re
import subprocess
import sys


def listed(program, pattern):
    """The program's tests its filter pattern picks, as "Suite.Name"."""
    out = subprocess.run([program, "--gtest_list_tests", "--gtest_filter=" + pattern], capture_output=True,
                         text=True, check=True).stdout
    names, suite = [], ""
    for line in out.splitlines():
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        elif line.strip():
            names.append(suite + line.split("#")[0].strip())
    return names


def picks(pattern, name):
    """Whether a --gtest_filter pattern picks name: positive patterns, then after a '-' those left out."""
    positive, _, negative = pattern.partition("-")
    matches = lambda patterns: any(fnmatch.fnmatchcase(name, p) for p in patterns.split(":") if p)
    return matches(positive or "*") and not matches(negative)


def main(ctest, build, program, prefix):
    rows = listed(program, prefix + "*")
    if not rows:
        print("no rows listed under " + prefix)
        return 1
    entries = json.loads(subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], capture_output=True,
                                        text=True, check=True).stdout)["tests"]
    runs = {row: [] for row in rows}
    for entry in entries:
        command = entry.get("command") or []
        if not command or os.path.realpath(command[0]) != os.path.realpath(program):
            continue
        pattern = next((a[len("--gtest_filter="):] for a in command[1:] if a.startswith("--gtest_filter=")), "*")
        environment = {}
        for prop in entry.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                environment = dict(item.split("=", 1) for item in prop["value"])
        if "GTEST_TOTAL_SHARDS" in environment:
            env = dict(os.environ, **environment, TANDIVO_RULE_ROWS_NAMED_ONLY="1")
            out = subprocess.run(command, capture_output=True, text=True, env=env).stdout
            ran = re.findall(r"^\[ RUN      \] (\S+)", out, re.M)
        else:
            ran = [row for row in rows if picks(pattern, row)]
        for row in ran:
            if row in runs:
                runs[row].append(entry["name"])
    wrong = 0
    for row, named in runs.items():
        if len(named) != 1:
            wrong += 1
            print(row + ": run by " + (", ".join(named) if named else "no entry"))
    print("%d rows, %d not run by exactly one entry" % (len(rows), wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
