#!/usr/bin/env python3
"""Runs every bench given in its quick mode, one after the other, and fails when one exits
non-zero, takes longer than its limit, or prints no ratio line ("ratio WHAT: NUMBER ...").
No timing is judged: the quick sizes only show that each measurement still runs."""

import os
import re
import subprocess
import sys
import time

LIMIT_SECONDS = 840
RATIO_LINE = re.compile(r"^ratio .+: [0-9]", re.MULTILINE)


def run(bench):
    name = os.path.basename(bench)
    started = time.monotonic()
    try:
        done = subprocess.run([bench, "--quick"], capture_output=True, text=True, errors="replace",
                              timeout=LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        return f"{name}: no end after {LIMIT_SECONDS} s"
    seconds = time.monotonic() - started
    if done.returncode != 0:
        return f"{name}: exit {done.returncode}\n{done.stdout}{done.stderr}"
    if not RATIO_LINE.search(done.stdout):
        return f"{name}: no ratio line\n{done.stdout}{done.stderr}"
    print(f"{name}: ok in {seconds:.1f} s", flush=True)
    return None


def main():
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    failures = [failure for failure in map(run, sys.argv[1:]) if failure]
    for failure in failures:
        print(f"FAILED {failure}", flush=True)
    return 1 if failures or len(sys.argv) < 2 else 0


if __name__ == "__main__":
    sys.exit(main())
