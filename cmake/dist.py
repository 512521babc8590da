#!/usr/bin/env python3
"""Packs the release: WZ_QRL-<version>-win64.zip and SHA256SUMS beside it.

The zip holds the plug-in, qrlhost.exe and the two guides as plain text,
made from docs/README.ja.md and docs/README.en.md. Its bytes depend on the
inputs alone: entries in sorted order, every entry dated SOURCE_DATE_EPOCH
(the time of the commit), no extra fields, the same attributes and
compression for each. The guides become what Notepad on any Windows opens
as it should: UTF-8 with a byte order mark and CRLF line ends; the English
one wrapped to 76 columns between words, the Japanese one broken where its
source is (a full-width character takes two columns).

Called by `./run dist`; usage:
  dist.py --version 1.1.0 --epoch 1700000000 --out-dir dist \\
          --file WZ_QRL.dll=PATH --file qrlhost.exe=PATH \\
          --guide README-ja.txt=docs/README.ja.md --guide README-en.txt=docs/README.en.md
"""

import argparse
import hashlib
import os
import re
import sys
import time
import unicodedata
import zipfile

WIDTH = 76


def display_width(text, japanese):
    # Ambiguous characters (×, —) take two columns in a Japanese font.
    wide = "WFA" if japanese else "WF"
    return sum(2 if unicodedata.east_asian_width(c) in wide else 1 for c in text)


# A list item: its indent, its mark ("-", "*" or "1."), its text.
LIST_ITEM = re.compile(r"^(\s*)([-*]|\d+\.)\s+(.*)$")

# The Japanese guide's bullet. It is nowhere else in that guide's text
# (a list inside a sentence is spelled with "、"), so it always starts an item.
JAPANESE_BULLET = "・"


def inline(text):
    """Markdown's inline marks as plain text: code spans and emphasis lose
    their marks, a link keeps its text and gives its address after it."""
    text = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1 (\2)", text)
    text = re.sub(r"`([^`]+)`", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    return text


def wrap(text, first_prefix, rest_prefix, japanese):
    """English text wrapped to WIDTH columns between words (a run without a
    space, such as a Japanese label, is never cut)."""
    lines = []
    line = first_prefix
    width = display_width(first_prefix, japanese)
    fresh = True
    for t in re.findall(r"\S+\s*", text):
        w = display_width(t.rstrip(), japanese)
        if not fresh and width + w > WIDTH:
            lines.append(line.rstrip())
            line = rest_prefix
            width = display_width(rest_prefix, japanese)
            fresh = True
        line += t
        width += display_width(t, japanese)
        fresh = False
    lines.append(line.rstrip())
    return lines


def lay_out(lines, first_prefix, rest_prefix, japanese):
    """One paragraph or list item. Japanese has no spaces to show where a
    word ends, so its lines break where the source's do and nowhere else;
    English is joined and wrapped."""
    if japanese:
        return [(first_prefix if i == 0 else rest_prefix) + inline(line.strip()) for i, line in enumerate(lines)]
    return wrap(inline(" ".join(line.strip() for line in lines)), first_prefix, rest_prefix, japanese)


def markdown_to_text(source, version, japanese):
    """The guide as plain text. The guides use headings, paragraphs, lists
    and fenced code only; the first heading gets the version after its
    first word ("WZ_QRL" becomes "WZ_QRL 1.1.0"). The Japanese guide marks
    its list items with JAPANESE_BULLET."""
    out = []
    lines = source.splitlines()
    i = 0
    first_heading = True
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                out.append("    " + lines[i].rstrip())
                i += 1
            i += 1
            continue
        heading = re.match(r"^(#+)\s+(.*)$", line)
        if heading:
            text = inline(heading.group(2).strip())
            if first_heading:
                word, _, rest = text.partition(" ")
                text = f"{word} {version} {rest}".rstrip()
                first_heading = False
            out.append(text)
            out.append(("=" if len(heading.group(1)) == 1 else "-") * display_width(text, japanese))
            i += 1
            continue
        if not line.strip():
            out.append("")
            i += 1
            continue
        item = LIST_ITEM.match(line)
        if item:
            indent, mark, first = item.groups()
            body = [first]
            i += 1
            while i < len(lines) and lines[i].strip() and lines[i].startswith(" ") \
                    and not LIST_ITEM.match(lines[i]):
                body.append(lines[i])
                i += 1
            if mark in "-*":
                mark = JAPANESE_BULLET if japanese else "-"
            prefix = indent + mark + ("" if mark == JAPANESE_BULLET else " ")
            out.extend(lay_out(body, prefix, " " * display_width(prefix, japanese), japanese))
            continue
        body = []
        while i < len(lines) and lines[i].strip() and not lines[i].startswith(("```", "#")) \
                and not LIST_ITEM.match(lines[i]):
            body.append(lines[i])
            i += 1
        out.extend(lay_out(body, "", "", japanese))
    while out and not out[-1]:
        out.pop()
    return "\ufeff" + "\r\n".join(out) + "\r\n"


def zip_entry(name, epoch):
    # DOS times have two-second steps and start in 1980.
    stamp = time.gmtime(max(epoch, 315532800))
    info = zipfile.ZipInfo(name, date_time=stamp[:5] + (stamp[5] // 2 * 2,))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0  # MS-DOS: the attributes below are Windows ones
    info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
    return info


def main():
    parser = argparse.ArgumentParser(description="Packs the release zip and its SHA256SUMS.")
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", required=True, type=int)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--file", action="append", default=[], help="NAME=PATH: a file as it is")
    parser.add_argument("--guide", action="append", default=[],
                        help="NAME=MARKDOWN: a guide, as text; a MARKDOWN ending in .ja.md is the Japanese one")
    args = parser.parse_args()

    entries = {}
    for pair in args.file:
        name, _, path = pair.partition("=")
        with open(path, "rb") as f:
            entries[name] = f.read()
    for pair in args.guide:
        name, _, path = pair.partition("=")
        with open(path, encoding="utf-8") as f:
            entries[name] = markdown_to_text(f.read(), args.version, path.endswith(".ja.md")).encode("utf-8")

    os.makedirs(args.out_dir, exist_ok=True)
    zip_name = f"WZ_QRL-{args.version}-win64.zip"
    zip_path = os.path.join(args.out_dir, zip_name)
    partial = zip_path + ".partial"
    with zipfile.ZipFile(partial, "w") as z:
        for name in sorted(entries):
            z.writestr(zip_entry(name, args.epoch), entries[name], compresslevel=9)
    os.replace(partial, zip_path)

    with open(zip_path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(os.path.join(args.out_dir, "SHA256SUMS"), "w", newline="\n") as f:
        f.write(f"{digest}  {zip_name}\n")
    print(zip_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
