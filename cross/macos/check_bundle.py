#!/usr/bin/env python3
"""Checks a macOS plug-in bundle against the rules of the host's plug-ins.

An arm64 MH_BUNDLE with a two-level namespace and no undefined symbols left
to chance; LC_BUILD_VERSION for macOS with the given minimum system and SDK
version; load commands naming only the given system libraries; exactly the
symbols of the exports list leave it; every import is bound to one of those
libraries and is among what that library's link stub provides; and it
carries a code signature. Prints every broken rule and exits 1.

  check_bundle.py --llvm DIR --exports exports.txt --minos 15.2 --sdk 13.3
                  --stub libSystem.tbd --stub libc++.tbd BUNDLE
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def run(tool, *args):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


def stub_symbols(readtapi, stub):
    """The install name of a link stub and the arm64 symbols it provides,
    its re-exported libraries' (documents of the same file) included."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "stub.json")
        run(readtapi, "-extract", "--arch=arm64", "--filetype=tbd-v5", stub, "-o", out)
        with open(out, encoding="utf-8") as f:
            stub_file = json.load(f)
    main = stub_file["main_library"]
    inlined = {l["install_names"][0]["name"]: l for l in stub_file.get("libraries", [])}
    reexported = [n for group in main.get("reexported_libraries", []) for n in group["names"]]
    symbols = set()
    for library in [main] + [inlined[n] for n in reexported if n in inlined]:
        for kind in ("exported_symbols", "reexported_symbols"):
            for group in library.get(kind, []):
                for section in ("data", "text"):
                    for names in group.get(section, {}).values():
                        symbols.update(names)
    return main["install_names"][0]["name"], symbols


def load_commands(text):
    """The load commands of llvm-objdump --private-headers, each a dict."""
    commands, current = [], None
    for line in text.splitlines():
        words = line.split()
        if line.startswith("Load command"):
            current = {}
            commands.append(current)
        elif current is not None and len(words) >= 2:
            current.setdefault(words[0], " ".join(words[1:]))
    return commands


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--llvm", required=True)
    parser.add_argument("--exports", required=True)
    parser.add_argument("--minos", required=True)
    parser.add_argument("--sdk", required=True)
    parser.add_argument("--stub", action="append", required=True)
    parser.add_argument("bundle")
    a = parser.parse_args()
    objdump = os.path.join(a.llvm, "llvm-objdump")
    problems = []

    headers = run(objdump, "--macho", "--private-headers", a.bundle)
    lines = headers.splitlines()
    header = lines[lines.index(next(l for l in lines if l.lstrip().startswith("magic"))) + 1].split()
    if header[1:2] != ["ARM64"] or header[4:5] != ["BUNDLE"]:
        problems.append(f"not an arm64 bundle: cputype {header[1]}, filetype {header[4]}")
    for flag in ("NOUNDEFS", "TWOLEVEL"):
        if flag not in header[7:]:
            problems.append(f"header flag {flag} missing (flags: {' '.join(header[7:])})")

    commands = load_commands(headers)
    builds = [c for c in commands if c.get("cmd") == "LC_BUILD_VERSION"]
    wanted = {"platform": "macos", "minos": a.minos, "sdk": a.sdk}
    if len(builds) != 1:
        problems.append(f"{len(builds)} LC_BUILD_VERSION commands, not one")
    else:
        got = {key: builds[0].get(key) for key in wanted}
        if got != wanted:
            problems.append(f"LC_BUILD_VERSION says {got}, not {wanted}")
    if any(c.get("cmd") == "LC_VERSION_MIN_MACOSX" for c in commands):
        problems.append("an LC_VERSION_MIN_MACOSX beside LC_BUILD_VERSION")
    if not any(c.get("cmd") == "LC_CODE_SIGNATURE" for c in commands):
        problems.append("no code signature (LC_CODE_SIGNATURE)")

    stubs = dict(stub_symbols(os.path.join(a.llvm, "llvm-readtapi"), s) for s in a.stub)
    linking = [c for c in commands if c.get("cmd", "").endswith("_DYLIB") and c["cmd"] != "LC_ID_DYLIB"]
    libraries = [c["name"].split(" (offset")[0] for c in linking]
    strange = [c["cmd"] for c in linking if c["cmd"] != "LC_LOAD_DYLIB"]
    if strange:
        problems.append(f"libraries loaded other than by LC_LOAD_DYLIB: {', '.join(strange)}")
    if sorted(libraries) != sorted(stubs):
        problems.append(f"loads [{', '.join(libraries)}], not exactly [{', '.join(sorted(stubs))}]")

    with open(a.exports, encoding="utf-8") as f:
        wanted_exports = sorted(l.strip() for l in f if l.strip() and not l.startswith("#"))
    exports = sorted(run(os.path.join(a.llvm, "llvm-nm"), "-gU", "-j", a.bundle).split())
    if exports != wanted_exports:
        problems.append(f"exports [{', '.join(exports)}], not [{', '.join(wanted_exports)}]")

    # Each import with the library it is bound to, from the chained fix-ups.
    short = {os.path.basename(name).split(".")[0]: name for name in libraries}
    unprovided = []
    for line in run(objdump, "--macho", "--dyld-info", a.bundle).splitlines():
        words = line.split()
        if len(words) >= 8 and words[4] in ("bind", "weak-bind"):
            library, symbol = short.get(words[6], words[6]), words[7]
            if symbol not in stubs.get(library, set()):
                unprovided.append(f"{symbol} ({words[6]})")
    if unprovided:
        problems.append(f"imports no stub provides: {', '.join(sorted(set(unprovided)))}")

    for problem in problems:
        print(f"{a.bundle}: {problem}")
    if problems:
        return 1
    print(f"{a.bundle}: arm64 bundle, macOS {a.minos} (SDK {a.sdk}), loads {', '.join(libraries)}; "
          f"exports {', '.join(exports)}; every import provided; signed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
