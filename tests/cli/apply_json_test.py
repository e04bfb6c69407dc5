#!/usr/bin/env python3
"""apply_json_test.py QUORVANE EXAMPLES: `apply --json` as a batch script
reads it: one JSON document on standard output whose figures agree with the
run (its summary line and warnings on standard error, the files it wrote),
a --dry-run's document with nothing written, and --json refused beside -o -."""
import json
import os
import re
import subprocess
import sys
import tempfile

tool, examples = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def apply(*args):
    return subprocess.run([tool, "apply", *args], capture_output=True, text=True)


with tempfile.TemporaryDirectory() as work:
    fg, bg = os.path.join(examples, "fg.obj"), os.path.join(examples, "bg.obj")
    out, picture = os.path.join(work, "out.obj"), os.path.join(work, "out.png")
    # poly:0,2,9: index 9 is past the foreground's last polygon, a warning.
    run = apply("--fg", fg, "--bg", bg, "-o", out, "--png", picture, "--select", "poly:0,2,9", "--json")
    check(run.returncode == 0, "the run failed: " + run.stderr)
    document = json.loads(run.stdout)
    summary = re.search(r"quorvane: (\d+) cop(?:y|ies): (\d+) points? and (\d+) polygons? added", run.stderr)
    check(summary is not None, "no summary: " + run.stderr)
    copies, points, polygons = (int(n) for n in summary.groups())
    check(document["copied"] == {"copies": copies, "points": points, "polygons": polygons},
          "copied %s, the summary says %s" % (document["copied"], summary.groups()))
    read = document["read"]
    check([(f["role"], f["format"], f["bytes"]) for f in read] ==
          [("foreground", "obj", os.path.getsize(fg)), ("background", "obj", os.path.getsize(bg))],
          "read: %s" % read)
    fg_layer = read[0]["layers"][0]
    check(document["result"] == {"points": fg_layer["points"] + points, "polygons": fg_layer["polygons"] + polygons},
          "result %s, read %s and copied %s" % (document["result"], fg_layer, document["copied"]))
    check(document["selected"] == 2, "selected %s, not 2" % document["selected"])
    warnings = re.findall(r"^quorvane: warning: (.*)$", run.stderr, re.M)
    check(warnings and document["warnings"] == warnings, "warnings %s, stderr's %s" % (document["warnings"], warnings))
    check(document["written"] == [{"file": out, "format": "obj", "bytes": os.path.getsize(out)},
                                  {"file": picture, "format": "png", "bytes": os.path.getsize(picture)}],
          "written: %s" % document["written"])
    predicted = document["predicted"]
    check((predicted["copies"], predicted["points"], predicted["polygons"]) ==
          (copies, document["result"]["points"], document["result"]["polygons"]), "predicted: %s" % predicted)

    # A dry run: the same prediction, nothing written.
    os.remove(out), os.remove(picture)
    dry = apply("--fg", fg, "--bg", bg, "-o", out, "--png", picture, "--select", "poly:0,2,9", "--json", "--dry-run")
    check(dry.returncode == 0, "the dry run failed: " + dry.stderr)
    dry_document = json.loads(dry.stdout)
    check(dry_document["written"] == [] and dry_document["predicted"] == predicted,
          "dry run: %s" % dry_document)
    check(dry_document["copied"] == {"copies": 0, "points": 0, "polygons": 0}, "dry run copied: %s" % dry_document)
    check(os.listdir(work) == [], "the dry run wrote %s" % os.listdir(work))

    # Standard output cannot take both the result and the document.
    both = apply("--fg", fg, "--bg", bg, "-o", "-", "--json")
    check(both.returncode == 2 and both.stdout == "" and
          "--json writes its document to standard output, where -o - would write the result" in both.stderr,
          "--json with -o -: %d %r" % (both.returncode, both.stderr))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
