#!/usr/bin/env python3
"""scripts/check-layout on small trees made for it: a sound tree passes, and
each planted fault (an include against the layer table, into the tests'
folders, across the two libraries, a non-CMake file in cmake/) fails with a
finding that names the file and line it was planted at.

    tests/layout/test_check_layout.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-layout")

# A sound tree: every arrow here is one the table allows.
SOUND = {
    "include/OrvaneFx.h": "",
    "effects/frame/frame.h": '#include "OrvaneFx.h"\n',
    "effects/frame/vec3.h": "",
    "effects/mesh/mesh.h": '#include "frame/vec3.h"\n',
    "effects/draw/draw.h": '#include "frame/frame.h"\n',
    "effects/texture/texture.h": '#include "frame/frame.h"\n',
    "effects/texture/formats/format.h": '#include "texture/texture.h"\n',
    "effects/visibility/frustum.cpp": '#include "frame/vec3.h"\n',
    "effects/particle/particle.h": '#include "frame/vec3.h"\n',
    "effects/particle/render.cpp": '#include "draw/draw.h"\n#include "texture/texture.h"\n',
    "extensions/zintu.cpp": '#include "OrvaneFx.h"\n#include "local.h"\n',
    "extensions/local.h": "",
    "tests/support/recorder.h": "",
    "cmake/Find.cmake": "",
    "cmake/lib.pc.in": "",
    "third_party/lib/CMakeLists.txt": "",
    "third_party/lib/stub.cpp": "",
}

# (what is planted, file, its text, the text the finding must hold); the
# fault is on line 2, after a sound first line.
FAULTS = [
    ("a lower layer including a higher one", "effects/frame/cpu.cpp", '#include "mesh/mesh.h"',
     "frame/ may not include mesh/"),
    ("a sibling arrow the table leaves out", "effects/draw/feedback.cpp", '#include "texture/texture.h"',
     "draw/ may not include texture/"),
    ("the frustum reaching into mesh/", "effects/visibility/frustum.cpp", '#include "mesh/mesh.h"',
     "visibility/ may not include mesh/"),
    ("a header, not only a source", "effects/mesh/mesh.h", '#include "particle/particle.h"',
     "mesh/ may not include particle/"),
    ("library code reaching into tests/", "effects/texture/load.cpp", '#include "../../tests/support/recorder.h"',
     "is not a file of effects or include/"),
    ("a test header by bare name", "effects/draw/draw.h", '#include "recorder.h"', "is not a file of"),
    ("ZintuFx reaching into OrvaneFx", "extensions/zintu.cpp", '#include "../effects/frame/frame.h"',
     "is not a file of extensions or include/"),
    ("a subsystem with no row", "effects/audio/mix.cpp", '#include "frame/frame.h"', "audio/ has no row"),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        subprocess.run(["git", "init", "-q", root], check=True)
        subprocess.run(["git", "-C", root, "add", "-A"], check=True)
        p = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return p.returncode, p.stdout


class CheckLayout(unittest.TestCase):
    def test_sound_tree_passes(self):
        code, out = run(SOUND)
        self.assertEqual((code, out.strip().splitlines()[-1:]),
                         (0, ["check-layout: includes follow the layer table; cmake/ holds CMake files only"]))

    def test_each_planted_include_fails_at_its_line(self):
        for what, path, line, finding in FAULTS:
            with self.subTest(what):
                files = dict(SOUND)
                files[path] = SOUND.get(path, "// a new file\n").split("\n")[0] + "\n" + line + "\n"
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:2: ", out)
                self.assertIn(finding, out)
                self.assertEqual(len(out.strip().splitlines()), 1, out)

    def test_non_cmake_files_in_cmake_folder_fail(self):
        for path in ["cmake/third_party/lib/stub.cpp", "cmake/make_def.py", "cmake/lib.def"]:
            with self.subTest(path):
                code, out = run({**SOUND, path: ""})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:1: cmake/ holds CMake files only", out)

    def test_real_tree_passes(self):
        p = subprocess.run([sys.executable, CHECK, "--root", ROOT], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout)


if __name__ == "__main__":
    unittest.main()
