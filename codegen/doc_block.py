#!/usr/bin/env python3
"""Writes a generated block of a Markdown document: the text between the
document's "<!-- NAME: generated -->" and "<!-- end of NAME -->" lines.

    doc_block.py DOC NAME BLOCK_FILE [--caption TEXT]

The block becomes CAPTION (when given), a blank line and BLOCK_FILE's text;
everything outside the markers stays as it is. A document without both
markers, in that order, is left untouched and the exit status is 1.
"""
import argparse
import sys


def replace_block(text, name, block):
    begin, end = "<!-- %s: generated -->\n" % name, "<!-- end of %s -->" % name
    start = text.find(begin)
    stop = text.find(end, start + len(begin)) if start >= 0 else -1
    if start < 0 or stop < 0:
        return None
    return text[:start + len(begin)] + block + text[stop:]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("doc")
    parser.add_argument("name")
    parser.add_argument("block_file")
    parser.add_argument("--caption")
    args = parser.parse_args(argv)
    with open(args.block_file, encoding="utf-8") as f:
        block = f.read()
    if not block.endswith("\n"):
        block += "\n"
    if args.caption:
        block = args.caption.rstrip("\n") + "\n\n" + block
    with open(args.doc, encoding="utf-8") as f:
        text = f.read()
    new = replace_block(text, args.name, block)
    if new is None:
        print("doc_block.py: %s has no %s markers" % (args.doc, args.name), file=sys.stderr)
        return 1
    with open(args.doc, "w", encoding="utf-8") as f:
        f.write(new)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
