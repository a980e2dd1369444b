#!/usr/bin/env python3
"""scripts/check-commits over small repositories made here: which subjects
fail, which history is exempt, and what it does without the history."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "scripts", "check-commits")
ENV = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org", GIT_COMMITTER_NAME="t",
           GIT_COMMITTER_EMAIL="t@example.org", GIT_CONFIG_NOSYSTEM="1", HOME=tempfile.gettempdir())


def git(repo, *args):
    return subprocess.run(["git", "-C", repo, *args], check=True, capture_output=True, text=True, env=ENV).stdout.strip()


def commit(repo, subject):
    git(repo, "commit", "--allow-empty", "-q", "-m", subject, "-m", "Why it changes.")
    return git(repo, "rev-parse", "HEAD")


def check(repo, base, *extra):
    return subprocess.run([sys.executable, SCRIPT, "--repo", repo, "--base", base, *extra],
                          capture_output=True, text=True, env=ENV)


class CheckCommits(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.repo = os.path.join(self.dir.name, "repo")
        os.makedirs(self.repo)
        git(self.repo, "init", "-q", "-b", "main")
        # Older history is exempt, however it reads.
        commit(self.repo, "Old work: " + "x" * 100 + "; and more")
        self.base = commit(self.repo, "The base")

    def tearDown(self):
        self.dir.cleanup()

    def test_subjects_after_the_base(self):
        cases = [  # subject, passes
            ("x" * 71, True),
            ("x" * 72, False),
            ("x" * 140, False),
            ("Texture loading: refuse short rows; fix the fog default", False),
            ("Say why a comma, a colon: or a semicolon;in a word is fine", True),
            ("Merge branch 'docs'", True),
        ]
        for subject, passes in cases:
            with self.subTest(subject=subject):
                git(self.repo, "reset", "-q", "--hard", self.base)
                commit(self.repo, "A short first change")
                commit(self.repo, subject)
                r = check(self.repo, self.base)
                self.assertEqual(r.returncode, 0 if passes else 1, r.stdout)
                self.assertIn("2 commits after", r.stdout)

    def test_every_commit_after_the_base_is_read_not_only_the_last(self):
        commit(self.repo, "One; two")
        commit(self.repo, "A fine subject")
        r = check(self.repo, self.base)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("'One; two'", r.stdout)

    def test_without_history(self):
        commit(self.repo, "A fine subject")
        head = commit(self.repo, "Another fine subject")
        shallow = os.path.join(self.dir.name, "shallow")
        subprocess.run(["git", "clone", "-q", "--depth", "1", "file://" + self.repo, shallow], check=True, env=ENV)
        plain = os.path.join(self.dir.name, "plain")
        os.makedirs(plain)
        cases = [  # repository, base, status, what it says
            (shallow, self.base, 0, "shallow clone without the base"),
            (plain, self.base, 0, "not a git checkout"),
            # A full clone must hold the base and descend from it.
            (self.repo, "0" * 40, 1, "not in this full clone"),
            (self.repo, head, 0, "0 commits after"),
        ]
        for repo, base, status, says in cases:
            with self.subTest(repo=os.path.basename(repo), base=base[:8]):
                r = check(repo, base)
                self.assertEqual(r.returncode, status, r.stdout)
                self.assertIn(says, r.stdout)
        git(self.repo, "checkout", "-q", "--orphan", "other")
        commit(self.repo, "Unrelated root")
        r = check(self.repo, self.base)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("does not descend from the base", r.stdout)

    def test_the_recorded_base_is_in_this_repository(self):
        # The lane checks from the recorded base; in a full clone it must exist.
        shallow = subprocess.run(["git", "-C", ROOT, "rev-parse", "--is-shallow-repository"], capture_output=True,
                                 text=True)
        if shallow.returncode != 0 or shallow.stdout.strip() == "true":
            self.skipTest("no full history here")
        r = subprocess.run([sys.executable, SCRIPT, "--repo", ROOT, "--head", "HEAD"], capture_output=True,
                           text=True)
        self.assertNotIn("not in this full clone", r.stdout)
        self.assertNotIn("does not descend", r.stdout)


if __name__ == "__main__":
    unittest.main()
