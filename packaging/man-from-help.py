#!/usr/bin/env python3
"""Writes a manual page from a program's --help text, so that the two never say different things.

  man-from-help.py --name quillet --text docs/quillet-help.txt -o quillet.1 ...
  man-from-help.py --name quillet-cli --program build/src/cli/quillet-cli -o quillet-cli.1 ...

With --program, the page also holds each subcommand's own --help under COMMANDS.
The help text is read as CLI11 and QCommandLineParser print it: a "Usage:" line, free text,
then sections ("Options:") of entries indented by two spaces, the tag and its text separated by
two or more spaces, a longer text continued on deeper-indented lines.
"""

import argparse
import re
import subprocess
import sys

SECTION_NAMES = {
    "options": "OPTIONS",
    "positionals": "ARGUMENTS",
    "arguments": "ARGUMENTS",
    "subcommands": "COMMANDS",
    "environment": "ENVIRONMENT",
    "exit status": "EXIT STATUS",
    "note addresses": "NOTE ADDRESSES",
}


def escape(text):
    text = text.replace("\\", "\\e")
    # Non-ASCII characters as groff's own names, so any man(1) shows them.
    text = "".join(c if ord(c) < 128 else "\\[u%04X]" % ord(c) for c in text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def option_tag(tag):
    # Option names are typed: their hyphens are minus signs.
    return escape(tag).replace("-", "\\-")


def parse(text):
    """Answers (usage, description lines, [(section, [(tag, text)])])."""
    usage, description, sections = None, [], []
    entries = None
    for line in text.splitlines():
        stripped = line.strip()
        if line.startswith("Usage:"):
            usage = stripped[len("Usage:"):].strip()
            entries = None
            continue
        heading = re.fullmatch(r"([A-Z][A-Za-z ]*):", stripped) if not line.startswith(" ") else None
        if heading and heading.group(1).lower() in SECTION_NAMES:
            entries = []
            sections.append((SECTION_NAMES[heading.group(1).lower()], entries))
            continue
        if entries is None:
            description.append(stripped)
            continue
        if not stripped:
            continue
        continued = entries and len(line) - len(line.lstrip()) > 4
        if continued:
            tag, body = entries[-1]
            entries[-1] = (tag, (body + " " + stripped).strip())
            continue
        parts = re.split(r"\s{2,}", stripped, maxsplit=1)
        entries.append((parts[0], parts[1] if len(parts) > 1 else ""))
    while description and not description[-1]:
        description.pop()
    while description and not description[0]:
        description.pop(0)
    return usage, description, sections


def paragraphs(lines):
    out = []
    for line in lines:
        out.append(".PP" if not line else escape(line))
    return out


def synopsis(name, usage):
    rest = usage[len(name):].strip() if usage.startswith(name) else usage
    return [".B " + escape(name), escape(rest)] if rest else [".B " + escape(name)]


def entry_lines(tag, body, is_option):
    return [".TP", ".B " + (option_tag(tag) if is_option else escape(tag)), escape(body) if body else ""]


def page(name, summary, version, date, help_text, commands):
    usage, description, sections = parse(help_text)
    out = [
        '.TH %s 1 "%s" "Quillet %s" "User Commands"' % (name.upper().replace("-", "\\-"), date, version),
        ".SH NAME",
        "%s \\- %s" % (escape(name).replace("-", "\\-"), escape(summary)),
        ".SH SYNOPSIS",
    ]
    out += synopsis(name, usage or name)
    if description:
        out.append(".SH DESCRIPTION")
        out += paragraphs(description)
    for section, entries in sections:
        out.append(".SH " + section)
        if section == "COMMANDS" and commands:
            for command, sub_help in commands:
                out += command_lines(name, command, sub_help)
            continue
        for tag, body in entries:
            out += [l for l in entry_lines(tag, body, section == "OPTIONS") if l != ""]
    return "\n".join(out) + "\n"


def command_lines(name, command, sub_help):
    usage, description, sections = parse(sub_help)
    out = [".SS " + escape(command)]
    if usage:
        out += [".B " + escape(name + " " + command), escape(usage[len(name + " " + command):].strip())]
        out.append(".PP")
    out += paragraphs(description)
    for section, entries in sections:
        shown = [(t, b) for t, b in entries if not t.startswith("-h,--help")]
        if not shown:
            continue
        out += [".PP", section.capitalize() + ":", ".RS"]
        for tag, body in shown:
            out += [l for l in entry_lines(tag, body, section == "OPTIONS") if l != ""]
        out.append(".RE")
    return out


def run_help(program, *args):
    result = subprocess.run([program, *args, "--help"], capture_output=True, text=True, check=True)
    return result.stdout


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--name", required=True)
    p.add_argument("--summary", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--date", required=True)
    source = p.add_mutually_exclusive_group(required=True)
    source.add_argument("--text", help="the help text, as the program prints it")
    source.add_argument("--program", help="the program to ask for --help")
    p.add_argument("-o", "--output", required=True)
    a = p.parse_args()

    commands = []
    if a.text:
        with open(a.text, encoding="utf-8") as f:
            help_text = f.read()
    else:
        help_text = run_help(a.program)
        for section, entries in parse(help_text)[2]:
            if section == "COMMANDS":
                commands = [(tag, run_help(a.program, tag)) for tag, _ in entries]
    with open(a.output, "w", encoding="utf-8") as f:
        f.write(page(a.name, a.summary, a.version, a.date, help_text, commands))
    return 0


if __name__ == "__main__":
    sys.exit(main())
