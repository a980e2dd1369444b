#!/usr/bin/env python3
"""Turns a library's export list into the files that must agree with it.

    exports.py LIST --lib NAME --prefix PFX [--header F] [--def F]
               [--import-def F] [--lib-def F] [--version-script F] [--table F] [--markdown F]
    exports.py --json F --library NAME=LIST [--library NAME=LIST ...]

--header          the public C header (committed under include/); it opens
                  with the licence text (--license F) and carries the release
                  number (--version X.Y.Z) as NAME_VERSION_MAJOR/MINOR/PATCH
--def             the Windows module-definition file (decorated stdcall names)
--import-def      the .def from which dlltool makes the import library: it maps
                  each C symbol a host's compiler emits (Render_Color@16 for a
                  stdcall function) to the name the DLL exports
--lib-def         the .def from which lld-link makes the import library in the
                  short form of Microsoft's linker: the exported names
--version-script  the Linux linker version script (only the exports are global)
--table           an X-macro table for tests and hosts:
                  PFX_EXPORT(result, name, (params), (arg names), bytes, "exported name")
--markdown        a reference table of the exports, by group
--markdown-into   the same tables, replacing the text between the markers
                  "<!-- LIB exports: generated -->" and "<!-- end of LIB exports -->"
--json            the export table of every library named by --library, for
                  binding generators: a JSON list with one object per export
                  (aliases included) and one line per object
"""
import argparse
import json
import re
import sys

TYPES = {
    "void": "void",
    "int": "int32_t",
    "unsigned": "uint32_t",
    "float": "float",
    "handle": "{P}_handle",
    "address": "intptr_t",
    "string": "const char *",
}

LINE = re.compile(r"^(\w+)\((.*?)\)\s*->\s*(\w+)(?:\s+(\w+))?\s*(?:\[([\w ]*)\])?\s*(?:#\s*(.*))?$")
NEEDS = {"C": "a current GL context", "L": "the GL extension loader started (glInitExt of ZintuFx)",
         "I": "Texture_InitSystem run"}
ALIAS = re.compile(r"^(\w+)\s*=\s*(\w+)\s*(?:#\s*(.*))?$")


class Export:
    def __init__(self, name, params, result, cdecl, needs, doc, group, alias_of=None, makes=None):
        self.name, self.params, self.result, self.makes = name, params, result, makes
        self.cdecl, self.needs, self.doc, self.group, self.alias_of = cdecl, needs, doc, group, alias_of

    @property
    def arg_bytes(self):
        return 4 * len(self.params)

    @property
    def exported_name(self):
        return self.name if self.cdecl else "_%s@%d" % (self.name, self.arg_bytes)


def parse(path):
    exports, group = [], ""
    by_name = {}
    for n, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.strip()
        if not line or (line.startswith("#") and not line.startswith("##")):
            continue
        if line.startswith("##"):
            group = line[2:].strip()
            continue
        m = LINE.match(line)
        if m:
            name, plist, result, makes, tags, doc = m.groups()
            if makes and result != "handle":
                sys.exit("%s:%d: only a handle result names the kind of record it makes" % (path, n))
            tags = (tags or "").split()
            cdecl = "cdecl" in tags
            needs = [t for t in tags if t != "cdecl"]
            if any(t not in NEEDS for t in needs):
                sys.exit("%s:%d: unknown tag in [%s]" % (path, n, " ".join(tags)))
            params = []
            for p in [p.strip() for p in plist.split(",") if p.strip()]:
                t, _, arg = p.partition(" ")
                if t not in TYPES or not arg:
                    sys.exit("%s:%d: bad parameter '%s'" % (path, n, p))
                params.append((t, arg.strip()))
            if result not in TYPES:
                sys.exit("%s:%d: bad result type '%s'" % (path, n, result))
            e = Export(name, params, result, cdecl, needs, doc or "", group, makes=makes)
        else:
            m = ALIAS.match(line)
            if not m or m.group(2) not in by_name:
                sys.exit("%s:%d: cannot parse '%s'" % (path, n, line))
            base = by_name[m.group(2)]
            e = Export(m.group(1), base.params, base.result, base.cdecl, base.needs,
                       m.group(3) or "", group, alias_of=base.name, makes=base.makes)
        if e.name in by_name:
            sys.exit("%s:%d: duplicate export %s" % (path, n, e.name))
        by_name[e.name] = e
        exports.append(e)
    return exports


def ctype(t, pfx):
    return TYPES[t].format(P=pfx.lower())


def header(exports, lib, pfx, version, license_text):
    P, p = pfx.upper(), pfx.lower()
    L = lib.upper()
    guard = L + "_H"
    numbers = version.split(".")
    if len(numbers) != 3 or not all(n.isdigit() for n in numbers):
        sys.exit("--version must be MAJOR.MINOR.PATCH, not '%s'" % version)
    notice = ["   " + line if line else "" for line in license_text.strip("\n").split("\n")]
    # The generator lays the file out, so the formatter leaves it alone.
    out = [
        "/* clang-format off */",
        "/* %s %s public header. Generated from the library's export list; do not edit." % (lib, version),
        "",
    ] + notice + [
        "*/",
        "#ifndef %s" % guard,
        "#define %s" % guard,
        "",
        "#include <stdint.h>",
        "",
        "/* The release this header belongs to; the library's soname carries the major number. */",
        "#define %s_VERSION_MAJOR %s" % (L, numbers[0]),
        "#define %s_VERSION_MINOR %s" % (L, numbers[1]),
        "#define %s_VERSION_PATCH %s" % (L, numbers[2]),
        "",
        "/* 32-bit Windows exports use stdcall and decorated names (_Name@bytes);",
        "   elsewhere the platform's C convention applies. */",
        "#if defined(_WIN32) && !defined(_WIN64)",
        "#  define %s_CALL __stdcall" % P,
        "#else",
        "#  define %s_CALL" % P,
        "#endif",
        "#if defined(_WIN32)",
        "#  define %s_CDECL __cdecl" % P,
        "#  define %s_API" % P,
        "#else",
        "#  define %s_CDECL" % P,
        "#  define %s_API __attribute__((visibility(\"default\")))" % P,
        "#endif",
        "/* Each declaration's note ends with what must hold before the call:",
        "   [C] the host's GL context is current on the calling thread,",
        "   [L] the GL extension loader has been started (glInitExt of ZintuFx),",
        "   [I] Texture_InitSystem has run. */",
        "#ifdef __cplusplus",
        "#  define %s_NOEXCEPT noexcept" % P,
        "extern \"C\" {",
        "#else",
        "#  define %s_NOEXCEPT" % P,
        "#endif",
        "",
    ]
    if any(t == "handle" for e in exports for t, _ in e.params) or \
            any(e.result == "handle" for e in exports):
        out += ["/* A record's address, as the host keeps it: 32 bits in the Windows DLL. */",
                "typedef intptr_t %s_handle;" % p, ""]
    group = None
    for e in exports:
        if e.group != group:
            group = e.group
            out += ["/* ---- %s ---- */" % group, ""]
        conv = "%s_CDECL" % P if e.cdecl else "%s_CALL" % P
        args = ", ".join("%s %s" % (ctype(t, pfx), a) for t, a in e.params) or "void"
        res = ctype(e.result, pfx)
        doc = e.doc
        if e.alias_of:
            doc = doc or "Second name of %s." % e.alias_of
        if e.cdecl:
            doc += " Exported under its plain name with the C convention."
        if e.needs:
            doc += " [%s]" % " ".join(e.needs)
        out.append("/* %s */" % doc.strip())
        out.append("%s_API %s %s %s(%s) %s_NOEXCEPT;" % (P, res, conv, e.name, args, P))
        out.append("")
    out += ["#ifdef __cplusplus", "}", "#endif", "#endif", "/* clang-format on */", ""]
    return "\n".join(out)


def def_file(exports, lib):
    out = ["LIBRARY %s.dll" % lib, "EXPORTS"]
    for e in exports:
        target = e.alias_of or e.name
        if e.cdecl:
            out.append("    %s = %s" % (e.name, target) if e.alias_of else "    %s" % e.name)
        else:
            out.append("    %s = %s@%d" % (e.exported_name, target, e.arg_bytes))
    return "\n".join(out) + "\n"


def import_def_file(exports, lib):
    # GNU ld's own import library would bind the symbol of the exported name
    # (_Render_Color@16) plus the compiler's leading underscore; `==` names the
    # import instead, so that ordinary stdcall declarations link.
    out = ["LIBRARY %s.dll" % lib, "EXPORTS"]
    for e in exports:
        if e.cdecl:
            out.append("    %s" % e.name)
        else:
            out.append("    %s@%d == %s" % (e.name, e.arg_bytes, e.exported_name))
    return "\n".join(out) + "\n"


def lib_def_file(exports, lib):
    # For Microsoft-style tools (lib /def, lld-link /def): each line is the name the DLL
    # exports. A decorated one (_Render_Color@16) becomes an import of that
    # exact name under the symbol Microsoft's compiler emits for the stdcall
    # declaration; a plain one is imported as the C symbol _Name.
    out = ["LIBRARY %s.dll" % lib, "EXPORTS"]
    out += ["    %s" % (e.name if e.cdecl else e.exported_name) for e in exports]
    return "\n".join(out) + "\n"


def version_script(exports):
    names = "\n".join("    %s;" % e.name for e in exports)
    return "{\n  global:\n%s\n  local: *;\n};\n" % names


def table(exports, pfx):
    P = pfx.upper()
    out = ["/* Generated from the export list; do not edit. */"]
    for e in exports:
        params = ", ".join("%s %s" % (ctype(t, pfx), a) for t, a in e.params) or "void"
        names = ", ".join(a for _, a in e.params)
        out.append('%s_EXPORT(%s, %s, (%s), (%s), %d, "%s", %d)' % (
            P, ctype(e.result, pfx), e.name, params, names, e.arg_bytes,
            e.exported_name, 1 if e.cdecl else 0))
    return "\n".join(out) + "\n"


def markdown(exports, lib):
    out, group = [], None
    for e in exports:
        if e.group != group:
            group = e.group
            out += ["", "**%s: %s**" % (lib, group), "",
                    "| Export (Windows name) | Arguments | Result | Needs | What it does |",
                    "|---|---|---|---|---|"]
        args = ", ".join("%s %s" % (t, a) for t, a in e.params) or "—"
        res = "—" if e.result == "void" else e.result
        doc = e.doc or ("second name of `%s`" % e.alias_of if e.alias_of else "")
        needs = " ".join(e.needs) or "—"
        out.append("| `%s` (`%s`) | %s | %s | %s | %s |" % (e.name, e.exported_name, args, res, needs, doc))
    return "\n".join(out).lstrip() + "\n"


def json_table(libraries):
    """libraries: (library name, exports) pairs, in the order given."""
    rows = []
    for lib, exports in libraries:
        for e in exports:
            doc = e.doc or ("Second name of %s." % e.alias_of if e.alias_of else "")
            rows.append(json.dumps({
                "library": lib,
                "name": e.name,
                "symbol": e.exported_name,
                "convention": "cdecl" if e.cdecl else "stdcall",
                "args": [{"name": a, "type": t} for t, a in e.params],
                "result": e.result,
                "makes": e.makes,
                "needs": e.needs,
                "needs_meaning": [NEEDS[t] for t in e.needs],
                "doc": doc,
                "group": e.group,
                "alias_of": e.alias_of,
            }, ensure_ascii=False))
    return "[\n" + ",\n".join(rows) + "\n]\n"


def splice(doc, lib, table):
    """Replaces the text between a document's markers for lib with table."""
    begin, end = "<!-- %s exports: generated -->" % lib, "<!-- end of %s exports -->" % lib
    i, j = doc.find(begin), doc.find(end)
    if i < 0 or j < i:
        sys.exit("no '%s' ... '%s' markers in the document" % (begin, end))
    return doc[:i + len(begin)] + "\n" + table + doc[j:]


def write(path, text):
    try:
        if open(path, encoding="utf-8").read() == text:
            return  # keep the timestamp so dependants do not rebuild
    except OSError:
        pass
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("list", nargs="?")
    ap.add_argument("--lib")
    ap.add_argument("--prefix")
    for opt in ("header", "def", "import-def", "lib-def", "version-script", "table", "markdown", "markdown-into", "json"):
        ap.add_argument("--" + opt)
    ap.add_argument("--library", action="append", default=[], metavar="NAME=LIST")
    ap.add_argument("--version")
    ap.add_argument("--license")
    a = ap.parse_args()
    if a.json:
        if a.list or not a.library or any("=" not in x for x in a.library):
            ap.error("--json takes the libraries as --library NAME=LIST and no other list")
        pairs = [x.split("=", 1) for x in a.library]
        write(a.json, json_table([(lib, parse(path)) for lib, path in pairs]))
        return
    if not (a.list and a.lib and a.prefix):
        ap.error("LIST, --lib and --prefix are required")
    exports = parse(a.list)
    if a.header:
        if not a.version or not a.license:
            sys.exit("--header needs --version and --license")
        write(a.header, header(exports, a.lib, a.prefix, a.version,
                               open(a.license, encoding="utf-8").read()))
    if a.__dict__["def"]:
        write(a.__dict__["def"], def_file(exports, a.lib))
    if a.import_def:
        write(a.import_def, import_def_file(exports, a.lib))
    if a.lib_def:
        write(a.lib_def, lib_def_file(exports, a.lib))
    if a.version_script:
        write(a.version_script, version_script(exports))
    if a.table:
        write(a.table, table(exports, a.prefix))
    if a.markdown:
        write(a.markdown, markdown(exports, a.lib))
    if a.markdown_into:
        write(a.markdown_into, splice(open(a.markdown_into, encoding="utf-8").read(),
                                      a.lib, markdown(exports, a.lib)))


if __name__ == "__main__":
    main()
