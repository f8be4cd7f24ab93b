#!/usr/bin/env python3
"""Fills in the manual's source for pandoc: the version and date on the title
page, the About box's text, each recipe's settings as the editor shows them,
the version history and the appendix of command lines.

  prepare.py --host EXE --root DIR --scenes DIR --sizes KIND=N,... --out FILE

The source holds these placeholders, each alone on its line:
  {{about}}            the About box's version and rights lines
  {{makers}}           the makers, as the About box names them
  {{recipe NAME}}      a table of what to set in the editor for picture NAME
  {{history}}          the versions from the project's history
  {{appendix}}         every picture's command line
and {{version}} and {{date}} anywhere in the text.

Everything comes from the plug-in itself (through vapora-host) or from the
project's history, never from the clock, so two builds of one checkout make
the same text.
"""
import argparse
import datetime
import json
import os
import re
import shlex
import subprocess
import sys

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


def fail(message):
    sys.exit("scripts/manual: " + message)


def run(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        fail("'" + " ".join(command) + "' failed: " + result.stderr.strip())
    return result.stdout


def pictures(path):
    """The picture lines in order, each (section, name, argument words)."""
    section = ""
    found = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("## "):
                section = line[3:].strip()
            if not line.strip() or line.startswith("#"):
                continue
            name, _, rest = line.partition(" ")
            found.append((section, name, shlex.split(rest)))
    return found


def long_date(day):
    return "%d %s %d" % (day.day, MONTHS[day.month - 1], day.year)


def git(root, *arguments):
    try:
        result = subprocess.run(["git", "-C", root] + list(arguments), capture_output=True,
                                text=True)
    except OSError:
        return ""
    return result.stdout if result.returncode == 0 else ""


def manual_date(root, source):
    """The day the manual's text or the plug-in last changed: its last commit,
    else SOURCE_DATE_EPOCH, else the source file's own date."""
    day = git(root, "log", "-1", "--format=%cs", "--", "docs/manual", "source", "res").strip()
    if day:
        return long_date(datetime.date.fromisoformat(day))
    epoch = os.environ.get("SOURCE_DATE_EPOCH") or str(int(os.path.getmtime(source)))
    return long_date(datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).date())


def history(root, current):
    """Each version the project has had, with the day it was first set."""
    versions = []
    for line in git(root, "log", "--reverse", "--format=%h %cs", "-G", "project\\(Vapora VERSION",
                    "--", "CMakeLists.txt").splitlines():
        commit, day = line.split()
        match = re.search(r"project\(Vapora VERSION ([0-9.]+)",
                          git(root, "show", commit + ":CMakeLists.txt"))
        if match and (not versions or versions[-1][0] != match.group(1)):
            versions.append((match.group(1), long_date(datetime.date.fromisoformat(day))))
    if not versions:
        return ["| Version | Since |", "|---|---|", "| %s | (no history in this copy of the sources) |" % current]
    rows = ["| Version | Since |", "|---|---|"]
    rows += ["| %s | %s |" % (v, day) for v, day in reversed(versions)]
    return rows


class Editor:
    """What the editor shows for a picture's settings, through vapora-host."""

    # Options of render and sweep that the editor does not take.
    RENDER_ONLY = {"--channel", "--size", "--cell", "--vary", "--threads"}

    def __init__(self, host):
        self.host = host

    def node_arguments(self, words):
        kept = []
        skip = False
        for word in words[1:]:
            if skip:
                skip = False
                continue
            if word in self.RENDER_ONLY:
                skip = True
                continue
            kept.append(word)
        return kept

    def rows(self, words):
        arguments = self.node_arguments(words)
        shown = {p["name"]: p for p in json.loads(run([self.host, "editor"] + arguments + ["--json"]))}
        group_of = {}
        group = ""
        for line in run([self.host, "editor"] + arguments).splitlines():
            if line.startswith("-- "):
                group = line[3:]
            elif line[:1].isdigit():
                group_of[int(line.split()[0])] = group
        shared = {}
        for p in shown.values():
            shared[p["label"]] = shared.get(p["label"], 0) + 1
        rows = []
        for i, word in enumerate(words):
            if word == "--set":
                name = words[i + 1].split("=", 1)[0].upper()
                if name not in shown:
                    fail("a recipe sets " + name + ", which the editor does not show")
                p = shown[name]
                label = p["label"]
                if shared[label] > 1:
                    label = group_of[p["id"]] + " › " + label
                rows.append((label, p["shown"]))
            elif word == "--gradient":
                rows.append(("Gradient", gradient_text(words[i + 1])))
        return rows


def gradient_text(knots):
    """Knots "POS:R,G,B[:INTERP]" as a user types them into the gradient."""
    names = {"0": "step", "1": "cubic", "2": "smooth", "3": "linear"}
    parts = []
    for knot in knots.split():
        fields = knot.split(":")
        colour = ", ".join(fields[1].split(","))
        text = "at %s colour %s" % (fields[0], colour)
        if len(fields) > 2 and fields[2] != "2":
            text += " (" + names.get(fields[2], "interpolation " + fields[2]) + ")"
        parts.append(text)
    return "knots " + "; ".join(parts)


def command_line(name, words, sizes):
    words = list(words)
    kind = words[0] if words[0] != "--language" else words[2]
    extra = sizes.get(kind, [])
    words = [w.replace("$SCENES/", "") for w in words]
    if kind == "editor":
        tail = extra + ["--picture", name + ".png"]
    else:
        tail = extra + ["-o", name + ".png"]
    return "vapora-host " + " ".join(shlex.quote(w) for w in words + tail)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--scenes", required=True)
    parser.add_argument("--sizes", required=True, help="render=480,sweep=224,editor=3")
    parser.add_argument("--out", required=True)
    options = parser.parse_args()

    flags = {"render": "--size", "sweep": "--cell", "editor": "--scale"}
    sizes = {}
    for item in options.sizes.split(","):
        kind, _, value = item.partition("=")
        sizes[kind] = [flags[kind], value]

    version_line = run([options.host, "--version"]).splitlines()
    match = re.search(r"plug-in \S+ (\S+)", "\n".join(version_line))
    version = match.group(1) if match else "?"
    box = run([options.host, "press", "VAPORA_BUTTON_ABOUT"]).splitlines()
    if not any(line.startswith("message box") for line in box):
        fail("the About button showed no text")
    about = box[[i for i, line in enumerate(box) if line.startswith("message box")][0] + 1:]
    if len(about) < 3:
        fail("the About box has fewer lines than expected: " + repr(about))
    makers = re.split(r",\s*https?://", about[2])[0]

    listed = pictures(options.pictures)
    by_name = {name: [w.replace("$SCENES", options.scenes) for w in words]
               for _, name, words in listed}
    editor = Editor(options.host)
    date = manual_date(options.root, options.source)

    out = []
    with open(options.source, encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            key = line.strip()
            if key == "{{about}}":
                out += ["| " + text for text in about[:2]]
            elif key == "{{makers}}":
                out.append(makers)
            elif key == "{{history}}":
                out += history(options.root, version)
            elif key == "{{appendix}}":
                section = None
                for part, name, words in listed:
                    if part != section:
                        if section is not None:
                            out.append("```")
                        out += ["", "## " + part, "", "```sh"]
                        section = part
                    out.append(command_line(name, words, sizes))
                if section is not None:
                    out.append("```")
            elif key.startswith("{{recipe ") and key.endswith("}}"):
                name = key[len("{{recipe "):-2]
                if name not in by_name:
                    fail("the manual's recipe " + name + " has no line in pictures.txt")
                out += ["| Setting | Value |", "|---|---|"]
                out += ["| %s | %s |" % row for row in editor.rows(by_name[name])]
            else:
                out.append(line.replace("{{version}}", version).replace("{{date}}", date))
    with open(options.out, "w", encoding="utf-8") as written:
        written.write("\n".join(out) + "\n")


main()
