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

# The memory each address argument stands for, from what the export does:
# argument index (from 0) -> (access, bytes per count, index of the count
# argument or None for a fixed size, whether None may stand for it, element
# type or None for bytes of any layout). access is "read", "write" (a
# writable buffer) or "keep" (the library keeps the address and reads it
# later). Element types are the reference's array table: float32, int32,
# uint32. Every address argument needs a row, so a new export cannot cross
# unchecked.
BUFFERS = {
    # Vertices and triangles: three 32-bit floats or ints per count.
    "Surface_SetVerts": {1: ("keep", 12, 2, True, "float32")},
    "Surface_SetTris": {1: ("keep", 12, 2, True, "int32")},
    # Sized by the surface's vertex count when tangents are made, which
    # checks them then; colours are never read.
    "Surface_SetNormals": {1: ("keep", 0, None, True, "float32")},
    "Surface_SetColors": {1: ("keep", 0, None, True, None)},
    "Surface_SetCoords": {1: ("keep", 0, None, True, "float32")},
    # Every buffer parameter GL has is one GLint.
    "glGetBufferParObj": {2: ("write", 4, None, False, "int32")},
    # A null data pointer allocates the store without filling it.
    "glBufferDataObj": {2: ("read", 1, 1, True, None)},
    "glBufferSubDataObj": {3: ("read", 1, 2, False, None)},
    # Buffer names are 32-bit GLuints.
    "glDeleteBuffersObj": {1: ("read", 4, 0, False, "uint32")},
    "glGenBuffersObj": {1: ("write", 4, 0, False, "uint32")},
    # The library returns 0 for a null buffer without touching memory.
    "streamFile": {1: ("write", 1, 2, True, None)},
}
# Handle arguments. One that is named after a kind of record the export list
# makes ("-> handle KIND") takes a handle the libraries returned as that
# kind; "kind" (part's) is a particle kind.
KIND_OF_NAME = {"kind": "particle"}
# The others are foreign: memory the library reads, by argument name, and
# how many bytes of it: a Vec3 and a 3 x 3 matrix of floats; None for the
# image library's bitmap, a pointer to its private data, of which only that
# the pointer and what it points at can be read is known.
FOREIGN = {"vector": 12, "matrix": 36, "bitmap": None}
# Where 0 stands for "none", which the library takes without reading: any
# texture (the reference's "Handle 0 for a texture" rows), an emptied emitter
# or entity slot, no bitmap.
NONE_TAKEN = {"texture": True, ("Emitter_setValve", "valve"): True, ("Emitter_setParticle", "particle"): True,
              ("Entity_Surface", "surface"): True, ("Convert_Bitmap", "bitmap"): True}


def record_kinds(exports):
    """Every kind of record a create operation makes."""
    return {e["makes"] for e in exports if e.get("makes")}


def handle_rules(e, kinds):
    """argument index -> (kind or bytes of foreign memory, 0 allowed)."""
    rules = {}
    for i, a in enumerate(e["args"]):
        if a["type"] != "handle":
            continue
        name = a["name"]
        kind = KIND_OF_NAME.get(name, name)
        null_ok = bool(NONE_TAKEN.get(kind) or NONE_TAKEN.get((e["name"], name)))
        if kind in kinds:
            rules[i] = (kind, null_ok)
        elif name in FOREIGN:
            rules[i] = (FOREIGN[name], null_ok)
        else:
            sys.exit("generate.py: %s argument %d (%s) is neither a kind the list makes nor in FOREIGN" %
                     (e["name"], i + 1, name))
    return rules
# What the rows of size 0 hold, checked by the binding when tangents are made.
LATER = {
    "Surface_SetNormals": "3 floats per vertex, checked when tangents are made",
    "Surface_SetCoords": "3 floats per vertex, checked for set 0 when tangents are made",
    "Surface_SetColors": "any layout: nothing reads it",
}
# String arguments that name files (the rest are text).
FILE_NAMES = {"Texture_Load": (0,), "Texture_LoadAdv": (0,), "streamFile": (0,)}

ADDRESS_NOTE = ("Address arguments take any contiguous buffer (array.array, bytearray, numpy or ctypes "
                "array) of the element type given, a ctypes pointer or an int address; a buffer is checked "
                "against the bytes the call uses, a pointer or address for being readable. A surface holds "
                "the buffer objects of its arrays (and keeps them from being resized) until they are "
                "replaced; memory behind a pointer or an address is the host's to keep.")


def buffer_rules(e):
    rules = BUFFERS.get(e["name"], {})
    for i, a in enumerate(e["args"]):
        if a["type"] == "address" and i not in rules:
            sys.exit("generate.py: %s argument %d (%s) has no row in BUFFERS" % (e["name"], i + 1, a["name"]))
    for i, (access, per, count, null_ok, element) in rules.items():
        assert e["args"][i]["type"] == "address", (e["name"], i)
        assert access in ("read", "write", "keep"), (e["name"], i)
        assert element in (None, "float32", "int32", "uint32"), (e["name"], i)
        assert count is None or e["args"][count]["type"] in ("int", "unsigned"), (e["name"], i)
    return rules


ELEMENT_TEXT = {"float32": "32-bit floats", "int32": "32-bit signed ints", "uint32": "32-bit unsigned ints"}


def buffer_text(e, i, rule):
    access, per, count, null_ok, element = rule
    name = e["args"][i]["name"]
    kind = "a writable buffer" if access == "write" else "a buffer"
    if element:
        kind += " of " + ELEMENT_TEXT[element]
    if per == 0:
        size = " (%s)" % LATER[e["name"]]
    elif count is None:
        size = " of at least %d bytes" % per
    elif per == 1:
        size = " of at least %s bytes" % e["args"][count]["name"]
    else:
        size = " of at least %d bytes per %s" % (per, e["args"][count]["name"])
    return "%s: %s%s%s." % (name, kind, size, ", or None" if null_ok else "")


def py_type(e, i, a):
    if a["type"] == "string" and i in FILE_NAMES.get(e["name"], ()):
        return "str | bytes | os.PathLike"
    return PY_TYPE[a["type"]]


def handle_text(e, i, rule):
    taken, null_ok = rule
    name = e["args"][i]["name"]
    if isinstance(taken, str):
        article = "an" if taken[0] in "aeiou" else "a"
        return "%s: %s %s handle that the library returned%s." % (name, article, taken, ", or 0" if null_ok else "")
    if taken is None:
        return "%s: an image-library bitmap, whose first pointer and what it points at must be readable%s." % (
            name, ", or 0" if null_ok else "")
    return "%s: an address readable for %d bytes%s." % (name, taken, ", or 0" if null_ok else "")


def docstring(e, kinds):
    sig = "%s(%s) -> %s" % (e["name"], ", ".join("%s: %s" % (a["name"], py_type(e, i, a))
                                                 for i, a in enumerate(e["args"])), PY_RESULT[e["result"]])
    paragraphs = [e["doc"]]
    if e["needs"]:
        paragraphs.append("Needs %s." % "; ".join(e["needs_meaning"]))
    handles = handle_rules(e, kinds)
    if handles:
        paragraphs.append(" ".join(handle_text(e, i, handles[i]) for i in sorted(handles)))
    rules = buffer_rules(e)
    if rules:
        paragraphs.append(" ".join(buffer_text(e, i, rules[i]) for i in sorted(rules)))
        paragraphs.append(ADDRESS_NOTE)
    if e["result"] == "address":
        paragraphs.append("The address comes back as an int (0 for none); orvanefx.array_at views it.")
    return "\n\n".join([sig] + [textwrap.fill(p, 76) for p in paragraphs])


def module(exports):
    out = ['"""Every export of OrvaneFx and ZintuFx. Generated from exports.json by generate.py; do not edit."""',
           "from ._types import bind", ""]
    kinds = record_kinds(exports)
    for e in exports:
        extra = ""
        if buffer_rules(e):
            extra += ", buffers=%r" % (buffer_rules(e),)
        if handle_rules(e, kinds):
            extra += ", kinds=%r" % (handle_rules(e, kinds),)
        if e.get("makes"):
            extra += ", makes=%r" % (e["makes"],)
        if e["name"] in FILE_NAMES:
            extra += ", file_names=%r" % (FILE_NAMES[e["name"]],)
        out.append("%s = bind(%r, %r, %r, %r, %r, %r, %s%s)" % (
            e["name"], e["library"], e["name"], e["symbol"], e["convention"],
            tuple((a["name"], a["type"]) for a in e["args"]), e["result"], quote(docstring(e, kinds)), extra))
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
