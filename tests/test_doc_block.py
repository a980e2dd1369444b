#!/usr/bin/env python3
"""codegen/doc_block.py, which the measuring scripts write their tables
with: only the text between a document's markers changes."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "codegen", "doc_block.py")
DOC = ("# Costs\n\nText before.\n\n<!-- costs table: generated -->\nMeasured long ago.\n\n| a |\n|---|\n| 1 |\n"
       "<!-- end of costs table -->\n\nText after, naming <!-- end of costs table --> again.\n")


class DocBlock(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.doc = os.path.join(self.dir.name, "costs.md")
        self.block = os.path.join(self.dir.name, "table.md")
        with open(self.doc, "w") as f:
            f.write(DOC)
        with open(self.block, "w") as f:
            f.write("| a |\n|---|\n| 2 |")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, *extra):
        r = subprocess.run([sys.executable, SCRIPT, self.doc, name, self.block, *extra], capture_output=True,
                           text=True)
        with open(self.doc) as f:
            return r, f.read()

    def test_the_block_and_its_caption_replace_the_old_ones(self):
        cases = [  # extra arguments, the block as written
            (["--caption", "Measured today."], "Measured today.\n\n| a |\n|---|\n| 2 |\n"),
            ([], "| a |\n|---|\n| 2 |\n"),
        ]
        for extra, block in cases:
            with self.subTest(extra=extra):
                with open(self.doc, "w") as f:
                    f.write(DOC)
                r, text = self.write("costs table", *extra)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(text, DOC.replace("Measured long ago.\n\n| a |\n|---|\n| 1 |\n", block))

    def test_a_document_without_the_markers_is_left_alone(self):
        for name in ("bench table", "costs"):
            with self.subTest(name=name):
                r, text = self.write(name)
                self.assertEqual(r.returncode, 1)
                self.assertIn("no %s markers" % name, r.stderr)
                self.assertEqual(text, DOC)


if __name__ == "__main__":
    unittest.main()
