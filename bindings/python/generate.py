#!/usr/bin/env python3
"""Writes orvanefx/_exports.py, one binding per export, from exports.json.

    generate.py EXPORTS_JSON OUT
"""
import json
import sys
import textwrap

PY_TYPE = {"int": "int", "unsigned": "int", "float": "float", "handle": "int",
           "address": "buffer | int", "string": "str | bytes", "void": "None"}
PY_RESULT = dict(PY_TYPE, address="int", string="bytes")

ADDRESS_NOTE = ("Address arguments take any buffer (array.array, bytearray, numpy or ctypes "
                "array) or an int address. Only the address crosses: the host keeps the object "
                "alive and unresized while the library may use it; a surface reads its arrays "
                "until they are replaced.")


def docstring(e):
    sig = "%s(%s) -> %s" % (e["name"], ", ".join("%s: %s" % (a["name"], PY_TYPE[a["type"]]) for a in e["args"]),
                            PY_RESULT[e["result"]])
    paragraphs = [e["doc"]]
    if e["needs"]:
        paragraphs.append("Needs %s." % "; ".join(e["needs_meaning"]))
    if any(a["type"] == "address" for a in e["args"]):
        paragraphs.append(ADDRESS_NOTE)
    if e["result"] == "address":
        paragraphs.append("The address comes back as an int (0 for none); orvanefx.array_at views it.")
    return "\n\n".join([sig] + [textwrap.fill(p, 76) for p in paragraphs])


def module(exports):
    out = ['"""Every export of OrvaneFx and ZintuFx. Generated from exports.json by generate.py; do not edit."""',
           "from ._types import bind", ""]
    for e in exports:
        out.append("%s = bind(%r, %r, %r, %r, %r, %r, %s)" % (
            e["name"], e["library"], e["name"], e["symbol"], e["convention"],
            tuple(a["type"] for a in e["args"]), e["result"], quote(docstring(e))))
    out += ["", "__all__ = ["] + ["    %r," % e["name"] for e in exports] + ["]", ""]
    return "\n".join(out)


def quote(text):
    assert '"""' not in text and "\\" not in text
    return '"""' + text + '"""'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    exports = json.load(open(sys.argv[1], encoding="utf-8"))
    text = module(exports)
    try:
        if open(sys.argv[2], encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
