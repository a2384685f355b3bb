#!/usr/bin/env python3
"""Every document /j writes is valid against schema/kalvero-1.schema.json,
and every member it holds is one the schema names: the golden documents,
runs over every fuzz seed (a repair shown with /n among them) and over the
example cut short (and repaired), and the runs that
end early (help, command-line errors, a missing file, a directory). The
schema in turn refuses documents with a fault planted in them.

    validate_documents.py <source dir> <kalvero binary> <seed dir>
"""
import copy
import json
import os
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("SKIP: python3-jsonschema is not installed")
    sys.exit(77)

source, binary, seeds = sys.argv[1:4]
with open(os.path.join(source, "schema", "kalvero-1.schema.json")) as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failures = 0


def objects(node):
    """Every object in a JSON value, itself included."""
    if isinstance(node, dict):
        yield node
        for value in node.values():
            yield from objects(value)
    elif isinstance(node, list):
        for value in node:
            yield from objects(value)


# The names of every member the schema describes, anywhere in it.
schema_members = {name for o in objects(schema) for name in o.get("properties", {})}


def check(doc, what):
    global failures
    errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.path))
    for e in errors[:3]:
        print(f"FAIL: {what}: {'/'.join(map(str, e.path))}: {e.message[:200]}")
    failures += bool(errors)
    unnamed = {name for o in objects(doc) for name in o if name not in schema_members}
    if unnamed:
        print(f"FAIL: {what}: members the schema does not name: {', '.join(sorted(unnamed))}")
        failures += 1


def run(args, cwd=source):
    out = subprocess.run([binary, "/j", *args], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return json.loads(out.decode("utf-8"))


golden = os.path.join(source, "tests", "golden", "example")
for name in ("list.json", "dump.json", "check.json", "delete.json", "dry_run.json"):
    with open(os.path.join(golden, name), encoding="utf-8") as f:
        check(json.load(f), name)
with open(os.path.join(golden, "show.json"), encoding="utf-8") as f:
    parts = f.read().split("### ")[1:]
for part in parts:
    names, doc = part.split("\n", 1)
    check(json.loads(doc), "show.json " + names)

example = os.path.join(source, "examples", "dorvel.cfg")
for seed in sorted(os.listdir(seeds)):
    if "-pick" in seed:
        continue  # the same file behind a byte that picks a fuzz run
    path = os.path.join(seeds, seed)
    for mode in (["/l"], ["/s"], ["/c"], ["/s", "/g", "Options", "/t", "Font"], ["/f", example], ["/r", "/y", "/n"]):
        check(run([*mode, path]), f"{seed} {' '.join(mode)}")

# The example cut inside its header, inside a table, and where records and
# tables begin past the end.
with open(example, "rb") as f:
    example_bytes = f.read()
with tempfile.TemporaryDirectory() as tmp:
    for size in (50, 500, 3000):
        path = os.path.join(tmp, f"cut-{size}.cfg")
        with open(path, "wb") as f:
            f.write(example_bytes[:size])
        for mode in (["/l"], ["/s"], ["/c"], ["/s", "/g", "Options", "/t", "Save Path"], ["/f", example]):
            check(run([*mode, path]), f"cut at {size} {' '.join(mode)}")
        # A repair writes the file: last.
        check(run(["/r", "/y", path]), f"cut at {size} /r /y")

with tempfile.TemporaryDirectory() as tmp:
    early = [
        ["/?"], [], ["--version"], ["/x"], ["/jx"], ["/g"], ["/s", "/l"], ["/d", "/g", "Options"], ["/s", "/g", "Options", "/t", "Nothing"],
        ["/l", os.path.join(tmp, "missing.cfg")], ["/s", os.path.join(tmp, "missing.cfg")], ["/c", tmp + "/"],
        ["/s", tmp + "/"], ["/d", "/g", "Options", "/t", "Font", os.path.join(tmp, "missing.cfg")],
        ["/n"], ["/n", "/s"], ["/n", "/d", "/g", "Options", "/t", "Font", os.path.join(tmp, "missing.cfg")],
    ]
    for args in early:
        check(run(args, cwd=tmp), " ".join(args) or "(no arguments)")
    # A deletion on a copy, then the same again: the record's slot is empty.
    with open(example, "rb") as f, open(os.path.join(tmp, "dorvel.cfg"), "wb") as out:
        out.write(f.read())
    # Then the record restored, and once more: its slot is taken. Each
    # writing run has its dry run first, which ends as the run would.
    for mode, outcome in (("/d", "deleted"), ("/d", "not-found"), ("/u", "restored"), ("/u", "slot-taken")):
        doc = run(["/n", mode, "/g", "Mailbox", "/t", "Content Column Info", "dorvel.cfg"], cwd=tmp)
        check(doc, "/n " + mode + " " + outcome)
        if doc["result"]["outcome"] != outcome or not doc["result"].get("dry_run"):
            print(f"FAIL: /n {mode} on the copy: {doc['result']}, expected {outcome} and a dry run")
            failures += 1
        doc = run([mode, "/g", "Mailbox", "/t", "Content Column Info", "dorvel.cfg"], cwd=tmp)
        check(doc, mode + " " + outcome)
        if doc["result"]["outcome"] != outcome:
            print(f"FAIL: {mode} on the copy: {doc['result']['outcome']}, expected {outcome}")
            failures += 1

# The writing modes, the dry runs and the comparisons, each run on fresh
# copies of the example and of the example with its header's CRC wrong, and
# each with the command its mode names (as the rows of the test of every mode
# in command_line_test.cpp).
with tempfile.TemporaryDirectory() as tmp:
    damaged_bytes = bytearray(example_bytes)
    damaged_bytes[112] ^= 0xFF
    rows = [
        (["/u", "/g", "Options", "/t", "Font", "dorvel.cfg"], "undelete"),
        (["/u", "/g", "Options", "/t", "Font", "missing.cfg"], "undelete"),
        (["/r", "damaged.cfg"], "repair"),
        (["/r", "/y", "damaged.cfg"], "repair"),
        (["/r", "dorvel.cfg"], "repair"),
        (["/r", "missing.cfg"], "repair"),
        (["/r", "/n", "damaged.cfg"], "repair"),
        (["/r", "/n", "dorvel.cfg"], "repair"),
        (["/n", "/d", "/g", "Options", "/t", "Font", "dorvel.cfg"], "delete"),
        (["/n", "/u", "/g", "Options", "/t", "Font", "dorvel.cfg"], "undelete"),
        (["/n", "dorvel.cfg"], "help"),
        (["/n", "/s", "dorvel.cfg"], "error"),
        (["/f", "dorvel.cfg", "dorvel.cfg"], "compare"),
        (["/f", "damaged.cfg", "dorvel.cfg"], "compare"),
        (["/f", "dorvel.cfg", "/g", "Options", "/t", "Font", "damaged.cfg"], "compare"),
        (["/f", "missing.cfg", "dorvel.cfg"], "error"),
        (["/f"], "error"),
    ]
    for args, command in rows:
        for name, data in (("dorvel.cfg", example_bytes), ("damaged.cfg", damaged_bytes)):
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        doc = run(args, cwd=tmp)
        check(doc, " ".join(args))
        if doc["command"] != command:
            print(f"FAIL: {' '.join(args)}: the command is {doc['command']}, expected {command}")
            failures += 1

# Runs over several files write JSON Lines: each line a document of its own,
# the last the summary; standard input is one of the files.
seed_paths = [os.path.join(seeds, seed) for seed in sorted(os.listdir(seeds)) if "-pick" not in seed][:6]
with tempfile.TemporaryDirectory() as tmp:
    missing = os.path.join(tmp, "missing.cfg")
    with open(example, "rb") as f:
        example_input = f.read()
    for mode in (["/c"], ["/l"], ["/s"], ["/f", example]):
        args = [binary, "/j", *mode, *seed_paths, missing, "-"]
        out = subprocess.run(args, input=example_input, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        lines = out.decode("utf-8").split("\n")
        if lines[-1] != "" or len(lines) != len(seed_paths) + 4:
            print(f"FAIL: {' '.join(mode)} over {len(seed_paths) + 2} files: {len(lines) - 1} lines")
            failures += 1
            continue
        docs = [json.loads(line) for line in lines[:-1]]
        for doc in docs:
            check(doc, f"JSON Lines {' '.join(mode)} {doc['command']}")
        summary = docs[-1]
        if summary["command"] != "summary" or summary["files"] != len(docs) - 1 or docs[-2]["file"]["path"] != "-":
            print(f"FAIL: JSON Lines {' '.join(mode)}: the last lines are {docs[-2:]}")
            failures += 1

# Planted faults the schema must refuse.
with open(os.path.join(golden, "dump.json"), encoding="utf-8") as f:
    dump = json.load(f)
def planted(edit):
    doc = copy.deepcopy(dump)
    edit(doc)
    return doc
faults = {
    "another format": lambda d: d.update(schema="kalvero/2"),
    "a field without its bytes": lambda d: d["records"][0]["fields"][0].pop("raw"),
    "raw bytes in upper case": lambda d: d["header"][0].update(raw="4A4B"),
    "a group inside a group": lambda d: d["records"][0]["fields"].append(
        {"group": "Control", "index": 0, "fields": [{"group": "Text", "index": 0, "fields": []}]}),
    "no result": lambda d: d.pop("result"),
    "seventeen index entries": lambda d: d["group_index"].append(d["group_index"][0]),
}
for what, edit in faults.items():
    if validator.is_valid(planted(edit)):
        print(f"FAIL: the schema takes a document with {what}")
        failures += 1
with open(os.path.join(golden, "delete.json"), encoding="utf-8") as f:
    deletion = json.load(f)
deletion["record"].pop("offset")
if validator.is_valid(deletion):
    print("FAIL: the schema takes a deletion's record without its offset")
    failures += 1

with open(os.path.join(golden, "dry_run.json"), encoding="utf-8") as f:
    dry_run = json.load(f)
plan_faults = {
    "a change's bytes in upper case": lambda d: d["plan"]["changes"][0].update(new="FFFF"),
    "a change without its code": lambda d: d["plan"]["changes"][0].pop("code"),
    "a change of no bytes": lambda d: d["plan"]["changes"][0].update(old="", new="", length=0),
    "a dry run that is none": lambda d: d["result"].update(dry_run=False),
}
for what, edit in plan_faults.items():
    doc = copy.deepcopy(dry_run)
    edit(doc)
    if validator.is_valid(doc):
        print(f"FAIL: the schema takes a document with {what}")
        failures += 1

print(f"{len(parts) + 5} golden documents and the runs over {len(os.listdir(seeds))} seeds checked, {failures} failing")
sys.exit(1 if failures else 0)
