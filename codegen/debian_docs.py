#!/usr/bin/env python3
"""Writes the two files Debian wants in a package's documentation directory.

    debian_docs.py --package NAME --maintainer "NAME <MAIL>" --license LICENSE
                   --changelog CHANGELOG.md --out DIR

DIR/copyright     the licence in Debian's machine-readable copyright format
DIR/changelog.gz  CHANGELOG.md's releases as a Debian changelog, compressed as
                  Debian tools do (maximum compression, no name or time stamp),
                  so that the same sources always give the same bytes
"""
import argparse
import datetime
import email.utils
import gzip
import os
import re
import textwrap

RELEASE = re.compile(r"^## (\d+\.\d+\.\d+) — (\d{4}-\d{2}-\d{2})\s*$")


def copyright_file(license_text):
    lines = license_text.strip("\n").split("\n")
    holder = lines[0].replace("Copyright (c) ", "").strip()
    body = "\n".join(" " + l if l.strip() else " ." for l in lines[1:]).lstrip(" .\n")
    return ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            "Upstream-Name: OrvaneFx\n\n"
            "Files: *\n"
            "Copyright: %s\n"
            "License: Zlib\n"
            " %s\n" % (holder, body))


def releases(markdown):
    """(version, date, [paragraphs]) for each release heading, newest first."""
    out, current, para = [], None, []
    def flush():
        if current is not None and para:
            current[2].append(" ".join(para))
        para.clear()
    for line in markdown.split("\n"):
        m = RELEASE.match(line)
        if m:
            flush()
            current = (m.group(1), m.group(2), [])
            out.append(current)
        elif line.startswith("###"):
            flush()  # a release's subsections stay in it, their items listed in turn
        elif line.startswith("#"):
            flush()
            current = None
        elif current is not None:
            if not line.strip() or line.startswith("- "):
                flush()
            text = re.sub(r"[*`]", "", line.strip().removeprefix("- "))
            if text:
                para.append(text)
    flush()
    return out


def changelog(package, maintainer, markdown):
    entries = []
    for version, date, paragraphs in releases(markdown):
        when = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        items = "\n".join(textwrap.fill(p, 78, initial_indent="  * ", subsequent_indent="    ")
                          for p in paragraphs)
        entries.append("%s (%s) unstable; urgency=medium\n\n%s\n\n -- %s  %s\n" % (
            package, version, items, maintainer, email.utils.format_datetime(when)))
    if not entries:
        raise SystemExit("no release headings ('## X.Y.Z — YYYY-MM-DD') in the changelog")
    return "\n".join(entries)


def main():
    ap = argparse.ArgumentParser()
    for opt in ("package", "maintainer", "license", "changelog", "out"):
        ap.add_argument("--" + opt, required=True)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, "copyright"), "w", encoding="utf-8") as f:
        f.write(copyright_file(open(a.license, encoding="utf-8").read()))
    text = changelog(a.package, a.maintainer, open(a.changelog, encoding="utf-8").read())
    with open(os.path.join(a.out, "changelog.gz"), "wb") as f:
        f.write(gzip.compress(text.encode("utf-8"), compresslevel=9, mtime=0))


if __name__ == "__main__":
    main()
