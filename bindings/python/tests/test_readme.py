"""The README's Python example runs and draws what it says."""
import os
import re
import subprocess
import sys

README = os.path.join(os.path.dirname(__file__), "..", "..", "..", "README.md")


def test_readme_example_draws_its_quad(tmp_path):
    section = open(README, encoding="utf-8").read().split("## Python hosts", 1)[1].split("\n## ", 1)[0]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    # The quad covers host x 10-40, y 20-60; read it before the flip.
    probe = "print(tuple(bytes(GL.glReadPixels(20, 240 - 1 - 30, 1, 1, GL.GL_RGB, GL.GL_UNSIGNED_BYTE))))\n"
    code = code.replace("pygame.display.flip()", probe + "pygame.display.flip()")
    script = tmp_path / "example.py"
    script.write_text(code)
    run = subprocess.run([sys.executable, str(script)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip().splitlines()[-1] == "(255, 128, 0)"
