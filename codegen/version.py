#!/usr/bin/env python3
"""The release number: one source, the project() version of the top-level
CMakeLists.txt, and the files that must carry it.

    version.py [--root DIR] --check    fails unless every copy agrees and
                                       CHANGELOG.md's top entry is that
                                       release, dated (not "unreleased")
    version.py [--root DIR] --write    rewrites the Python package's copies

What the build makes (sonames, pkg-config and CMake package versions, the
DLLs' version resource, the .deb, the tarball, the zip and the wheels'
names) takes the number from CMake itself; what is committed is checked
here: the public headers (rewritten by the update-headers target), the
Python package's pyproject.toml and orvanefx/_version.py (rewritten by
--write, which update-headers runs too) and the templates, which must take
the number from CMake rather than spell one.
"""
import argparse
import os
import re
import sys

PROJECT = re.compile(r"^project\(\s*OrvaneFx\s+VERSION\s+(\d+)\.(\d+)\.(\d+)\b(.*?)\)", re.M | re.S)
HOMEPAGE = re.compile(r"\bHOMEPAGE_URL\s+\"([^\"]+)\"")
# Templates whose version must come from CMake: (file, text that must appear).
TEMPLATES = [
    ("cmake/OrvaneFx.pc.in", "Version: @PROJECT_VERSION@"),
    ("cmake/ZintuFx.pc.in", "Version: @PROJECT_VERSION@"),
    ("cmake/windows/version.rc.in",
     "FILEVERSION @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0"),
]
PY_VERSION = "bindings/python/orvanefx/_version.py"
PYPROJECT = "bindings/python/pyproject.toml"
CHANGE_ENTRY = re.compile(r"^## (\S+)(.*)$", re.M)
DATED = re.compile(r"^ \u2014 \d{4}-\d{2}-\d{2}$")


def read(root, path):
    """The file's text, "" when it does not exist."""
    try:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def project(root):
    text = read(root, "CMakeLists.txt")
    m = PROJECT.search(text)
    if not m:
        sys.exit("version.py: CMakeLists.txt has no project(OrvaneFx VERSION X.Y.Z ...)")
    home = HOMEPAGE.search(m.group(4))
    return ".".join(m.group(1, 2, 3)), home.group(1) if home else None


def py_version_text(version):
    return ('"""The release this package belongs to. Written by codegen/version.py from\n'
            'the project version in CMakeLists.txt; do not edit."""\n'
            '__version__ = "%s"\n' % version)


def pyproject_text(text, version, home):
    text = re.sub(r'(?m)^version = "[^"]*"$', 'version = "%s"' % version, text)
    if home:
        text = re.sub(r'(?m)^Homepage = "[^"]*"$', 'Homepage = "%s"' % home, text)
    return text


def check(root):
    version, home = project(root)
    problems = []
    for lib in ("OrvaneFx", "ZintuFx"):
        text = read(root, "include/%s.h" % lib)
        got = []
        for part in ("MAJOR", "MINOR", "PATCH"):
            m = re.search(r"#define %s_VERSION_%s (\d+)" % (lib.upper(), part), text)
            got.append(m.group(1) if m else "?")
        if ".".join(got) != version:
            problems.append("include/%s.h says %s (cmake --build DIR --target update-headers)" % (lib, ".".join(got)))
    if read(root, PY_VERSION) != py_version_text(version):
        problems.append("%s is not %s's (codegen/version.py --write)" % (PY_VERSION, version))
    pyproject = read(root, PYPROJECT)
    if pyproject_text(pyproject, version, home) != pyproject or 'version = "%s"' % version not in pyproject:
        problems.append("%s does not say version %s and home page %s (codegen/version.py --write)" % (
            PYPROJECT, version, home))
    for path, needed in TEMPLATES:
        if needed not in read(root, path):
            problems.append("%s does not take its version from CMake (%s)" % (path, needed))
    m = CHANGE_ENTRY.search(read(root, "CHANGELOG.md"))
    if not m or m.group(1) != version:
        problems.append("CHANGELOG.md's top entry is %s, not %s" % (m.group(1) if m else "missing", version))
    elif not DATED.match(m.group(2)):
        problems.append("CHANGELOG.md's entry for %s is '%s', not a release date ('## %s \u2014 YYYY-MM-DD')" % (
            version, m.group(2).strip(), version))
    for p in problems:
        print("version: " + p, file=sys.stderr)
    if problems:
        return 1
    print("version: %s in the headers, the Python package, the templates and CHANGELOG.md" % version)
    return 0


def write(root):
    version, home = project(root)
    for path, text in ((PY_VERSION, py_version_text(version)),
                       (PYPROJECT, pyproject_text(read(root, PYPROJECT), version, home))):
        if read(root, path) != text:
            with open(os.path.join(root, path), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    mode = ap.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    a = ap.parse_args()
    return check(a.root) if a.check else write(a.root)


if __name__ == "__main__":
    sys.exit(main())
