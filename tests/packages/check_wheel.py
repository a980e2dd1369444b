#!/usr/bin/python3
"""Checks a platform wheel of the Python package as an installer reads it.

    check_wheel.py WHEEL --platform linux_x86_64|win32 --version V [--libs FILE...]

- the file name is orvanefx-V-py3-none-PLATFORM.whl and WHEEL says the same
  tag, Root-Is-Purelib false;
- RECORD lists every other file once with its true sha256 and size;
- the package's .py files are the source tree's, byte for byte;
- the libraries are there under the names the package loads (sonames, DLL
  names), built for the platform (ELF x86-64, PE i386) and equal to the
  files given with --libs (those the .deb or the zip ships);
- METADATA has the project's name, version, home page (CMakeLists.txt's
  HOMEPAGE_URL) and licence (zlib), and a Requires-External line
  for each library the Linux libraries load from outside the wheel (none
  for win32, whose DLLs import only Windows system DLLs).
"""
import argparse
import base64
import hashlib
import os
import re
import subprocess
import shutil
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGE = os.path.join(ROOT, "bindings", "python", "orvanefx")
LIBRARIES = {
    "linux_x86_64": ["libOrvaneFx.so.1", "libZintuFx.so.1"],
    "win32": ["OrvaneFx.dll", "ZintuFx.dll", "glew32.dll", "FreeImage.dll"],
}
# What `file` says of each platform's libraries.
KIND = {"linux_x86_64": r"^ELF 64-bit LSB shared object, x86-64", "win32": r"^PE32 executable \(DLL\).* Intel 80386"}

problems = []


def check(ok, message):
    if not ok:
        problems.append(message)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("wheel")
    ap.add_argument("--platform", required=True, choices=sorted(LIBRARIES))
    ap.add_argument("--version", required=True)
    ap.add_argument("--libs", nargs="*", default=[])
    args = ap.parse_args()

    tag = "py3-none-" + args.platform
    check(os.path.basename(args.wheel) == "orvanefx-%s-%s.whl" % (args.version, tag),
          "file name %s" % os.path.basename(args.wheel))
    info = "orvanefx-%s.dist-info/" % args.version
    z = zipfile.ZipFile(args.wheel)
    names = z.namelist()
    check(len(names) == len(set(names)), "duplicate entries")
    read = {n: z.read(n) for n in names}

    wheel = read.get(info + "WHEEL", b"").decode()
    check(re.search(r"^Tag: %s$" % re.escape(tag), wheel, re.M) and len(re.findall("^Tag:", wheel, re.M)) == 1,
          "WHEEL tags: %r" % wheel)
    check("Root-Is-Purelib: false" in wheel, "WHEEL is not Root-Is-Purelib: false")

    record = read.get(info + "RECORD", b"").decode().splitlines()
    listed = {}
    for line in record:
        path, digest, size = line.rsplit(",", 2)
        listed[path] = (digest, size)
    check(set(listed) == set(names), "RECORD lists %s, the wheel holds %s" % (sorted(listed), sorted(names)))
    for name, data in read.items():
        if name == info + "RECORD" or name not in listed:
            continue
        want = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        check(listed[name] == (want, str(len(data))), "RECORD entry of %s is wrong" % name)

    sources = sorted(f for f in os.listdir(PACKAGE) if f.endswith(".py"))
    for f in sources:
        with open(os.path.join(PACKAGE, f), "rb") as src:
            check(read.get("orvanefx/" + f) == src.read(), "orvanefx/%s differs from the source" % f)
    libs = LIBRARIES[args.platform]
    check(sorted(n for n in names if not n.startswith(info)) == sorted(["orvanefx/" + f for f in sources + libs]),
          "unexpected layout: %s" % names)

    given = {os.path.basename(p): p for p in args.libs}
    tmp = tempfile.mkdtemp(prefix="check-wheel-")
    for lib in libs:
        data = read.get("orvanefx/" + lib)
        if data is None:
            check(False, "no orvanefx/%s" % lib)
            continue
        path = os.path.join(tmp, lib)
        with open(path, "wb") as f:
            f.write(data)
        kind = subprocess.run(["file", "-b", path], capture_output=True, text=True).stdout
        check(re.search(KIND[args.platform], kind), "%s is %s" % (lib, kind.strip()))
        if args.platform == "linux_x86_64":
            dump = subprocess.run(["objdump", "-p", path], capture_output=True, text=True).stdout
            check(re.search(r"SONAME\s+%s$" % re.escape(lib), dump, re.M), "%s has another soname" % lib)
        source = given.get(lib) or next((p for b, p in given.items() if b.startswith(lib + ".")), None)
        if args.libs:
            check(source is not None, "no shipped file to compare %s with" % lib)
            if source:
                with open(source, "rb") as f:
                    check(f.read() == data, "%s differs from the shipped %s" % (lib, source))

    meta = read.get(info + "METADATA", b"").decode()
    check(re.search(r"^Name: orvanefx$", meta, re.M), "METADATA name")
    check(re.search(r"^Version: %s$" % re.escape(args.version), meta, re.M), "METADATA version")
    home = re.search(r'HOMEPAGE_URL "([^"]+)"', open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8").read())
    check(home and re.search(r"^Project-URL: Homepage, %s$" % re.escape(home.group(1)), meta, re.M),
          "METADATA home page")
    check(re.search(r"^License: Zlib$", meta, re.M) and
          re.search(r"^Classifier: License :: OSI Approved :: zlib/libpng License$", meta, re.M), "METADATA licence")
    external = set(re.findall(r"^Requires-External: (\S+)$", meta, re.M))
    if args.platform == "linux_x86_64":
        for want in ("libGLEW.so.2.2", "libfreeimage.so.3", "libGLU.so.1", "libOpenGL.so.0"):
            check(want in external, "METADATA does not name %s" % want)
    else:
        check(not external, "win32 METADATA names %s" % sorted(external))

    shutil.rmtree(tmp)
    for p in problems:
        print("check_wheel: %s: %s" % (os.path.basename(args.wheel), p))
    if not problems:
        print("check_wheel: %s: layout, tags, RECORD and libraries as expected" % os.path.basename(args.wheel))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
