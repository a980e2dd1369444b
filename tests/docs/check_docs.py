#!/usr/bin/env python3
"""Checks of the documentation as readers get it.

check_docs.py install CMAKE BUILD PREFIX
    Installs BUILD into a fresh PREFIX with CMAKE, as a host's packager would.

check_docs.py links ROOT...
    Every relative link and image of every Markdown file under each ROOT (the
    source tree, the installed documentation) names a file that exists there,
    and every #anchor a heading of the file it points into.

check_docs.py c-blocks --pkg-config-path DIR --work DIR FILE...
    Every ```c block of each FILE compiles against the installed headers that
    pkg-config names. A block with a main function is a whole program: it is
    linked with pkg-config's flags as a host links it, and run. Any other block
    is a fragment and compiles as a function body after FRAGMENT_GIVENS, which
    declares what the guide's fragments take from the host around them. A
    program whose first line is a comment naming a file (/* host.c */) is
    also written under that name, and every ```sh block of cc command lines
    is run as given beside it, and the program it builds run too (with
    LD_LIBRARY_PATH naming the installed libraries where the command gives no
    rpath, as the guide says).
"""
import os
import re
import shutil
import subprocess
import sys
import unicodedata

SKIP_DIRS = {".git", "build", "out", "dist", "third_party", "node_modules"}

# What a fragment is written against: the host's own window, viewport size,
# object and arrays, named as the guide's text names them.
FRAGMENT_GIVENS = """\
#define GL_GLEXT_PROTOTYPES 1 /* the host's own GL 1.5 calls */
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdint.h>
#include <OrvaneFx.h>
#include <ZintuFx.h>
typedef struct GLFWwindow GLFWwindow;
void glfwMakeContextCurrent(GLFWwindow *window);
extern GLFWwindow *window;
extern int w, h, n;
extern float x, y, z, radius, half;
extern float verts[12];
extern const float *points;
void draw_object(void);
"""


def markdown_files(root):
    if os.path.isfile(root):
        return [root]
    found = []
    for top, dirs, files in os.walk(root):
        # Build trees (a CMakeCache.txt) hold copies, checked where installed.
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIP_DIRS and not os.path.exists(os.path.join(top, d, "CMakeCache.txt")))
        found += [os.path.join(top, f) for f in sorted(files) if f.endswith(".md")]
    return found


def prose_lines(text):
    """The lines outside fenced code blocks, with inline code blanked."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r"`[^`]*`", "``", line)


def slug(heading):
    """The anchor a Markdown renderer gives a heading (GitHub's rule)."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading).strip().lower()
    text = "".join(c for c in text if c in " -_" or unicodedata.category(c)[0] in "LN")
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    result = set()
    with open(path, encoding="utf-8") as f:
        for _, line in prose_lines(f.read()):
            m = re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", line)
            if not m:
                continue
            # Headings keep their code spans' text for the slug.
            base = slug(m.group(1).replace("`", ""))
            count = seen.get(base, 0)
            seen[base] = count + 1
            result.add(base if count == 0 else f"{base}-{count}")
    return result


LINK = re.compile(r"!?\[(?:[^\]\[]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")


def check_links(roots):
    problems = []
    checked = 0
    for root in roots:
        for md in markdown_files(root):
            with open(md, encoding="utf-8") as f:
                text = f.read()
            for number, line in prose_lines(text):
                for target in LINK.findall(line):
                    if re.match(r"[a-z][a-z0-9+.-]*:", target, re.I):
                        continue  # https:, mailto: and the like
                    checked += 1
                    path, _, anchor = target.partition("#")
                    dest = os.path.normpath(os.path.join(os.path.dirname(md), path)) if path else md
                    where = f"{md}:{number}: {target}"
                    if not os.path.exists(dest):
                        problems.append(f"{where}: no such file")
                    elif anchor and dest.endswith(".md") and anchor not in anchors(dest):
                        problems.append(f"{where}: no heading with that anchor")
    for p in problems:
        print(p)
    print(f"{checked} relative links checked, {len(problems)} broken")
    return 1 if problems or checked == 0 else 0


def c_blocks(path, language="c"):
    blocks, current, start = [], None, 0
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            stripped = line.strip()
            if current is None and stripped == "```" + language:
                current, start = [], number + 1
            elif current is not None and stripped == "```":
                blocks.append((start, "".join(current)))
                current = None
            elif current is not None:
                current.append(line)
    return blocks


def pkg_config(env, *args):
    return subprocess.run(["pkg-config", *args], env=env, check=True, capture_output=True, text=True).stdout.split()


def check_c_blocks(files, pc_path, work, cc):
    env = dict(os.environ, PKG_CONFIG_PATH=pc_path)
    cflags = pkg_config(env, "--cflags", "OrvaneFx")
    libs = pkg_config(env, "--libs", "OrvaneFx")
    libdir = pkg_config(env, "--variable=libdir", "OrvaneFx")[0]
    warnings = ["-std=c11", "-Wall", "-Wextra", "-Werror"]
    os.makedirs(work, exist_ok=True)
    failures = 0
    count = 0
    for doc in files:
        for start, code in c_blocks(doc):
            count += 1
            name = f"{os.path.splitext(os.path.basename(doc))[0]}_{start}"
            source = os.path.join(work, name + ".c")
            whole = re.search(r"^int main\s*\(", code, re.M) is not None
            extra, link = [], []
            if whole:
                text = f'#line {start} "{doc}"\n{code}'
                if "GLFW/glfw3.h" in code:
                    extra = pkg_config(env, "--cflags", "glfw3")
                    link = pkg_config(env, "--libs", "glfw3")
                # An unpacked tree is found at run time through its rpath.
                command = [cc, *warnings, *cflags, *extra, source, "-o", os.path.join(work, name),
                           *libs, *link, f"-Wl,-rpath,{libdir}"]
            else:
                # Fragments may leave a result unused, as examples do.
                text = (FRAGMENT_GIVENS + f"void guide_fragment(void) {{\n#line {start} \"{doc}\"\n{code}}}\n")
                command = [cc, *warnings, "-Wno-unused-variable", "-Wno-unused-but-set-variable", *cflags, "-c",
                           source, "-o", os.path.join(work, name + ".o")]
            with open(source, "w", encoding="utf-8") as f:
                f.write(text)
            built = subprocess.run(command, capture_output=True, text=True)
            what = f"{doc}:{start}: {'program' if whole else 'fragment'}"
            if built.returncode != 0:
                print(f"{what} does not compile:\n{built.stderr}")
                failures += 1
                continue
            if whole:
                ran = subprocess.run([os.path.join(work, name)], cwd=work, capture_output=True, text=True, timeout=60)
                if ran.returncode != 0:
                    print(f"{what} exits with {ran.returncode}:\n{ran.stdout}{ran.stderr}")
                    failures += 1
                    continue
            print(f"{what}: ok")
            named = re.match(r"/\* (\w+\.c) \*/\n", code)
            if whole and named:
                with open(os.path.join(work, named.group(1)), "w", encoding="utf-8") as f:
                    f.write(code)
        failures += run_cc_commands(doc, env, work, libdir)
    print(f"{count} C blocks, {failures} failed")
    return 1 if failures or count == 0 else 0


def install(cmake, build, prefix):
    shutil.rmtree(prefix, ignore_errors=True)
    return subprocess.run([cmake, "--install", build, "--prefix", prefix], stdout=subprocess.DEVNULL).returncode


def run_cc_commands(doc, env, work, libdir):
    """Runs the doc's sh blocks of cc commands as a reader types them."""
    failures = 0
    for start, code in c_blocks(doc, "sh"):
        commands = [c for c in code.replace("\\\n", " ").splitlines() if c.strip()]
        if not commands or not all(c.startswith("cc ") for c in commands):
            continue
        for command in commands:
            what = f"{doc}:{start}: {command}"
            built = subprocess.run(["sh", "-c", command], cwd=work, env=env, capture_output=True, text=True)
            out = re.search(r"-o (\w+)$", command)
            ran = built
            if built.returncode == 0 and out:
                # Without an rpath the guide names the directory at run time.
                run_env = None if "-rpath" in command else dict(os.environ, LD_LIBRARY_PATH=libdir)
                ran = subprocess.run(["./" + out.group(1)], cwd=work, env=run_env, capture_output=True, text=True,
                                     timeout=60)
            if ran.returncode != 0:
                print(f"{what}: exit status {ran.returncode}\n{ran.stdout}{ran.stderr}")
                failures += 1
            else:
                print(f"{what}: ok")
    return failures


def main(argv):
    if len(argv) == 5 and argv[1] == "install":
        return install(argv[2], argv[3], argv[4])
    if len(argv) >= 2 and argv[1] == "links":
        return check_links(argv[2:])
    if len(argv) >= 2 and argv[1] == "c-blocks":
        args = argv[2:]
        opts = {}
        while args and args[0].startswith("--"):
            opts[args[0]] = args[1]
            args = args[2:]
        return check_c_blocks(args, opts["--pkg-config-path"], opts["--work"], opts.get("--cc", "cc"))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
