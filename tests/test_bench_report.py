#!/usr/bin/env python3
"""bench/report.py over a small set of Google Benchmark files: the machine it
records, when it refuses to write the table into its document, and the warning for a
goal that the spread of the runs reaches across."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPORT = os.path.join(ROOT, "bench", "report.py")
DOC = "intro\n<!-- bench table: generated -->\nold table\n<!-- end of bench table -->\nafter\n"

# Ratios per run: spawn order reaches across its goal of 1.10 (median 1.08
# meets it), churn stays under 1.45 in every run.
SPAWN_ORDER = [1.05, 1.08, 1.12]
CHURN = [1.30, 1.31, 1.32]


def benchmark(name, ratio):
    return {"name": name, "run_type": "iteration", "real_time": 1.0, "time_unit": "us",
            "lib_ns_per_particle": 2.0 * ratio, "ref_ns_per_particle": 2.0}


def write_runs(out):
    for k, (spawn, churn) in enumerate(zip(SPAWN_ORDER, CHURN), 1):
        run = os.path.join(out, "run-%d" % k)
        os.makedirs(run)
        with open(os.path.join(run, "bench_particles.json"), "w") as f:
            json.dump({"context": {"date": "2026-12-26T10:00:00+00:00"},
                       "benchmarks": [benchmark("BM_UpdateSpawnOrder", spawn),
                                      benchmark("BM_UpdateShuffled", churn)]}, f)
        with open(os.path.join(run, "bench_tangents.json"), "w") as f:
            json.dump({"benchmarks": [{"name": "BM_Tangents/354/min_time:1.000", "run_type": "iteration",
                                       "real_time": 1.0, "time_unit": "ms", "lib_ns_per_triangle": 3.0,
                                       "ref_ns_per_triangle": 6.0}]}, f)


class Report(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "results")
        write_runs(self.out)
        self.doc = os.path.join(self.dir.name, "benchmarks.md")
        with open(self.doc, "w") as f:
            f.write(DOC)
        self.json = os.path.join(self.dir.name, "results.json")

    def tearDown(self):
        self.dir.cleanup()

    def run_report(self, load_start, load_end, *extra):
        args = [sys.executable, REPORT, self.out, "--cpu", "Test CPU 9000", "--cpu-family", "25", "--cpu-model", "1",
                "--cores", "15",
                "--load-start", load_start, "--load-end", load_end, "--core", "14", "--json", self.json,
                "--doc", self.doc, "--markdown"] + list(extra)
        return subprocess.run(args, capture_output=True, text=True)

    def doc_text(self):
        with open(self.doc) as f:
            return f.read()

    def test_the_doc_is_written_only_from_a_quiet_machine_or_when_forced(self):
        cases = [  # load at the start, at the end, extra arguments, written
            ("0.50", "1.20", [], True),
            ("2.00", "2.00", [], True),
            ("2.50", "1.00", [], False),
            ("0.50", "3.10", [], False),
            ("6.00", "7.00", ["--force"], True),
        ]
        for start, end, extra, written in cases:
            with self.subTest(start=start, end=end, extra=extra):
                with open(self.doc, "w") as f:
                    f.write(DOC)
                r = self.run_report(start, end, *extra)
                text = self.doc_text()
                if written:
                    self.assertNotIn("old table", text)
                    self.assertTrue(text.startswith("intro\n") and text.endswith("after\n"))
                    self.assertIn("| Particle_Update, 50,000 live, spawn order (per particle) |", text)
                else:
                    self.assertEqual(text, DOC)
                    self.assertIn("not writing", r.stderr)
                    self.assertEqual(r.returncode, 1)

    def test_caption_and_json_name_the_machine_and_both_loads(self):
        self.run_report("0.68", "1.07")
        caption = self.doc_text().split("\n")[2]
        for part in ("One machine's figures", "Test CPU 9000 (family 25, model 1)", "15 cores", "2026-12-26", "0.68 at the start",
                     "1.07 at the end", "core 14", "median of 3 runs", "ratios and their goals"):
            self.assertIn(part, caption)
        with open(self.json) as f:
            machine = json.load(f)["machine"]
        self.assertEqual(machine, {"cpu": "Test CPU 9000", "cpu_family": "25", "cpu_model": "1", "cores": 15,
                                   "load_start": 0.68, "load_end": 1.07, "pinned_core": "14"})

    def test_goals_that_depend_on_the_microarchitecture_say_so(self):
        r = self.run_report("0.5", "0.5")
        rows = {line.split(" | ")[0].lstrip("| "): line for line in r.stdout.splitlines()}
        tangents = "Surface_GenTangents, 0.25M triangles (per triangle)"
        spawn = "Particle_Update, 50,000 live, spawn order (per particle)"
        self.assertIn("| 0.500 |", rows[tangents])
        self.assertIn("| <= 0.75 (depends on the microarchitecture) | yes |", rows[tangents])
        self.assertIn("| <= 1.1 | yes (spread crosses) |", rows[spawn])
        with open(self.json) as f:
            by_name = {row["workload"]: row for row in json.load(f)["rows"]}
        self.assertTrue(by_name[tangents]["goal_depends_on_microarchitecture"])
        self.assertFalse(by_name[spawn]["goal_depends_on_microarchitecture"])

    def test_a_goal_the_spread_reaches_across_draws_a_warning(self):
        r = self.run_report("0.5", "0.5")
        warnings = [line for line in r.stderr.splitlines() if line.startswith("warning:")]
        self.assertEqual(len(warnings), 1, r.stderr)
        self.assertIn("spawn order", warnings[0])
        self.assertIn("1.050-1.120", warnings[0])
        rows = {line.split(" | ")[0].lstrip("| "): line for line in r.stdout.splitlines()}
        self.assertIn("| yes (spread crosses) |", rows["Particle_Update, 50,000 live, spawn order (per particle)"])
        self.assertIn("| yes |", rows["Particle_Update, 50,000 live, after spawn-and-fade churn (per particle)"])
        with open(self.json) as f:
            by_name = {row["workload"]: row for row in json.load(f)["rows"]}
        self.assertTrue(by_name["Particle_Update, 50,000 live, spawn order (per particle)"]["spread_crosses_goal"])
        self.assertFalse(
            by_name["Particle_Update, 50,000 live, after spawn-and-fade churn (per particle)"]["spread_crosses_goal"])

    def test_the_committed_table_is_checked_against_the_results(self):
        self.run_report("0.5", "0.5")
        check = [sys.executable, REPORT, "--from-json", self.json, "--check-doc", self.doc]
        r = subprocess.run(check, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        edits = [  # one change to the written document, as a hand edit would make it
            ("| 0.500 |", "| 0.499 |"),
            ("median of 3 runs", "median of 4 runs"),
            ("Test CPU 9000", "Test CPU 9001"),
        ]
        written = self.doc_text()
        for old, new in edits:
            with self.subTest(edit=new):
                self.assertIn(old, written)
                with open(self.doc, "w") as f:
                    f.write(written.replace(old, new, 1))
                r = subprocess.run(check, capture_output=True, text=True)
                self.assertEqual(r.returncode, 1)
                self.assertIn("is not the one", r.stderr)


if __name__ == "__main__":
    unittest.main()
