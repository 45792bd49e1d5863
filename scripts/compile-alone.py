#!/usr/bin/env python3
"""Checks that every test file of a batch compiles on its own.

The test files are compiled in batches (tests/CMakeLists.txt), so a file
that leans on an include of an earlier file of its batch still builds.
This compiles each file that a batch includes by itself, with the batch's
own command from the build's compile_commands.json, syntax only; the
batch's first file is left out, as the batch itself compiles it first:

  scripts/compile-alone.py BUILD_DIR BATCH.cpp...

Prints the compiler's messages of each file that does not compile and
exits 1 then; 0 when all do.

Every test file includes GoogleTest, whose headers are most of a file's
parse: they are read once per command from a precompiled header kept in
BUILD_DIR/compile-alone-pch, which hides nothing a file would not get by
itself.
"""
import fcntl
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def alone_command(command, source):
    """The batch's command for one file: no object, no dependency file."""
    args = shlex.split(command)
    out = []
    skip = 0
    for arg in args:
        if skip:
            skip -= 1
            continue
        if arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = 1
            continue
        if arg in ("-MD", "-MMD"):
            continue
        out.append(arg)
    return out + ["-fsyntax-only", source]


def with_gtest_pch(build, args, cwd):
    """args with GoogleTest's headers included first from a precompiled
    header made for exactly these flags (once, under a lock: the checks run
    side by side)."""
    flags = args[:-2]  # without -fsyntax-only and the source
    key = hashlib.sha1("\0".join(flags).encode()).hexdigest()[:16]
    folder = os.path.join(os.path.abspath(build), "compile-alone-pch", key)
    os.makedirs(folder, exist_ok=True)
    header = os.path.join(folder, "gtest_first.h")
    with open(os.path.join(folder, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(header + ".gch"):
            with open(header, "w", encoding="utf-8") as f:
                f.write("#include <gtest/gtest.h>\n")
            made = subprocess.run(flags + ["-x", "c++-header", header, "-o", header + ".gch.part"],
                                  cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True)
            if made.returncode != 0:
                return args  # the files are then read the slow way
            os.replace(header + ".gch.part", header + ".gch")
    return [args[0], "-Winvalid-pch", "-include", header] + args[1:]


def main():
    if len(sys.argv) < 3:
        print("usage: compile-alone.py BUILD_DIR BATCH.cpp...", file=sys.stderr)
        return 2
    build = sys.argv[1]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = {os.path.realpath(e["file"]): e for e in json.load(f)}
    failed = 0
    for batch in sys.argv[2:]:
        entry = entries.get(os.path.realpath(batch))
        if entry is None:
            print(f"{batch}: not in compile_commands.json", file=sys.stderr)
            return 2
        with open(batch, encoding="utf-8") as f:
            included = re.findall(r'^#include "([^"]+)"', f.read(), re.M)
        # The batch includes its files by their path below the checkout,
        # which is among the batch's include directories.
        roots = [a[2:] for a in shlex.split(entry["command"]) if a.startswith("-I")]
        for rel in included[1:]:
            source = next((os.path.join(r, rel) for r in roots
                           if os.path.isfile(os.path.join(r, rel))), None)
            if source is None:
                print(f"{batch}: {rel} not found", file=sys.stderr)
                failed += 1
                continue
            command = with_gtest_pch(build, alone_command(entry["command"], source),
                                     entry["directory"])
            run = subprocess.run(command, cwd=entry["directory"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if run.returncode != 0:
                print(f"=== {rel} does not compile on its own:\n{run.stdout}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
