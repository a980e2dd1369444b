"""Why a load gave 0, read back through the package."""
import os

import orvanefx as fx


def test_the_last_refusal_is_read_back(gl, tmp_path, monkeypatch):
    monkeypatch.delenv("ORVANE_LOG", raising=False)
    log = tmp_path / "refusals.log"
    assert fx.log_refusals(str(log)) == str(log)
    text = tmp_path / 'say "hi".png'
    text.write_bytes(b"hello\n")
    missing = tmp_path / "none.png"
    assert fx.Texture_Load(str(text)) == 0
    assert fx.last_refusal() == "signature: the file does not begin as the format's files do"
    assert fx.Texture_Load(str(missing)) == 0
    assert fx.last_refusal() == "cannot be opened"
    assert len(log.read_bytes().splitlines()) == 2


def test_nothing_without_the_log(gl, tmp_path, monkeypatch):
    monkeypatch.delenv("ORVANE_LOG", raising=False)
    assert fx.Texture_Load(str(tmp_path / "none.png")) == 0
    assert fx.last_refusal() is None
    path = fx.log_refusals()
    try:
        assert os.path.getsize(path) == 0
        assert fx.last_refusal() is None
    finally:
        os.remove(path)
