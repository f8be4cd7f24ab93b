#!/usr/bin/env python3
"""Checks the link stub of the system's libc++ against libc++ itself.

Every symbol the stub exports must be defined by the shipped libc++ sources
compiled for arm64 macOS, and every symbol it re-exports by the shipped
libc++abi sources (Apple's libc++ re-exports libc++abi). A name the stub
makes up, or one it puts in the wrong library, fails.

  check_libcxx_stub.py --llvm DIR --stub libc++.tbd --libcxx OBJDIR --libcxxabi OBJDIR
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def defined(nm, folder):
    objects = [os.path.join(d, f) for d, _, files in os.walk(folder) for f in files if f.endswith(".o")]
    if not objects:
        sys.exit(f"no compiled objects in {folder}")
    out = subprocess.run([nm, "--defined-only", "--extern-only", "-j", *objects], check=True,
                         capture_output=True, text=True).stdout
    return {line for line in out.split() if not line.endswith(":")}, len(objects)


def stub(readtapi, path):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "stub.json")
        subprocess.run([readtapi, "-extract", "--arch=arm64", "--filetype=tbd-v5", path, "-o", out],
                       check=True, capture_output=True)
        with open(out, encoding="utf-8") as f:
            library = json.load(f)["main_library"]
    def names(kind):
        return {n for g in library.get(kind, []) for s in ("data", "text")
                for ns in g.get(s, {}).values() for n in ns}
    return names("exported_symbols"), names("reexported_symbols")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--llvm", "--stub", "--libcxx", "--libcxxabi"):
        parser.add_argument(option, required=True)
    a = parser.parse_args()
    nm = os.path.join(a.llvm, "llvm-nm")
    libcxx, libcxx_objects = defined(nm, a.libcxx)
    libcxxabi, libcxxabi_objects = defined(nm, a.libcxxabi)
    exports, reexports = stub(os.path.join(a.llvm, "llvm-readtapi"), a.stub)
    problems = [f"{a.stub}: exports {s}, which libc++ does not define"
                + (" (libc++abi does: a re-export)" if s in libcxxabi else "")
                for s in sorted(exports - libcxx)]
    problems += [f"{a.stub}: re-exports {s}, which libc++abi does not define"
                 + (" (libc++ does: an export)" if s in libcxx else "")
                 for s in sorted(reexports - libcxxabi)]
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{a.stub}: {len(exports)} exports defined by libc++ ({libcxx_objects} objects, "
          f"{len(libcxx)} symbols), {len(reexports)} re-exports defined by libc++abi "
          f"({libcxxabi_objects} objects, {len(libcxxabi)} symbols)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
