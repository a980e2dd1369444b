#!/usr/bin/env python3
"""Turns the loader's format table (docs/formats.json, written from
effects/texture/formats/table.cpp by codegen/format_table.cpp) into the texts
that list formats, so each says what the table says.

    formats.py JSON --markdown-into FILE...   replace the text between
                  "<!-- formats: generated -->" and "<!-- end of formats -->"
    formats.py JSON --check FILE...           exit 1 when a FILE's block is stale
    formats.py JSON --zip-text TEMPLATE OUT   the zip's README.txt: TEMPLATE with
                  @FORMATS@ replaced by the plain-text lists
"""
import json
import sys
import textwrap

BEGIN, END = "<!-- formats: generated -->", "<!-- end of formats -->"
PLATFORM_NAMES = {"linux": "Linux", "windows": "FreeImage.dll"}


def rows(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def sentence(text):
    return text + ("" if text.endswith(".") else ".")


def markdown(table):
    out = ["| Format | Extensions | Decoded by | Loader |", "|---|---|---|---|"]
    for r in table:
        decoded = ", ".join(PLATFORM_NAMES[p] for p in r["decodes_on"]) or "neither build"
        loader = "refused: " + sentence(r["refused"]) if r["refused"] else "read"
        exts = ", ".join("`.%s`" % e for e in r["extensions"][:8]) + (
            " and %d more" % (len(r["extensions"]) - 8) if len(r["extensions"]) > 8 else "")
        out.append("| %s | %s | %s | %s |" % (r["format"], exts, decoded, loader))
    return "\n".join(out)


def splice(text, block):
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        return None
    return text[:start + len(BEGIN)] + "\n" + block + "\n" + text[end:]


def zip_text(table):
    def wrap(text, indent=""):
        return textwrap.fill(text, 78, initial_indent=indent, subsequent_indent=indent or "")

    loads = [r["format"] for r in table if "windows" in r["decodes_on"] and not r["refused"]]
    absent = [r["format"] for r in table if "windows" not in r["decodes_on"]]
    parts = [wrap("Texture_Load reads: %s." % ", ".join(loads)),
             "", "Refused whatever the file holds, as no check ahead of their decoders can make",
             "them safe with files you did not make (convert such images to PNG):"]
    for r in table:
        if r["refused"]:
            parts.append(wrap("%s: %s" % (r["format"], sentence(r["refused"])), "  ").replace("  ", "- ", 1))
    parts += ["", wrap("Not built into this FreeImage.dll (known by name, not decoded): %s." % ", ".join(absent))]
    return "\n".join(parts)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    table, mode, files = rows(argv[1]), argv[2], argv[3:]
    if mode == "--zip-text":
        template, out = files
        text = open(template, encoding="utf-8").read()
        if "@FORMATS@" not in text:
            sys.exit("formats.py: no @FORMATS@ in %s" % template)
        open(out, "w", encoding="utf-8").write(text.replace("@FORMATS@", zip_text(table)))
        return 0
    block, status = markdown(table), 0
    for path in files:
        text = open(path, encoding="utf-8").read()
        fresh = splice(text, block)
        if fresh is None:
            sys.exit("formats.py: %s has no %s ... %s block" % (path, BEGIN, END))
        if mode == "--markdown-into":
            if fresh != text:
                open(path, "w", encoding="utf-8").write(fresh)
        elif mode == "--check":
            if fresh != text:
                print("formats.py: %s is out of date with docs/formats.json: run codegen/formats.py "
                      "docs/formats.json --markdown-into %s" % (path, path))
                status = 1
        else:
            sys.exit(__doc__)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
