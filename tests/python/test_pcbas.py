"""The Python module over libpcbas.so, as a Python program uses it."""
import os
import subprocess
import sys
import threading

import pytest

import pcbas


def test_strings_and_integers_are_basic_variables():
    name = pcbas.String(b"ada lovelace")
    pcbas.CASESTR(name, pcbas.Integer(1))
    assert name.value == b"ADA LOVELACE"
    words, count = pcbas.String.spaces(55), pcbas.Integer()
    pcbas.SPELLNUMBER(1234, words, count, 0)
    assert words.left(count.value) == b"one thousand two hundred and thirty-four"
    # The string keeps its length: what does not fit is cut, the count says how long.
    short = pcbas.String.spaces(5)
    pcbas.SPELLNUMBER(1234, short, count, 0)
    assert len(short) == 5 and count.value == 40
    with pytest.raises(ValueError):
        pcbas.Integer(70000)
    assert pcbas.Integer(65535).value == -1


def test_arrays_from_their_first_element():
    numbers = [3, -1, 5, 0, 2]
    pcbas.BSORTN(5, numbers, 1)
    assert numbers == [0, 2, 3, 5, -1]
    fruits = pcbas.StringArray([b"pear", b"fig ", b"kiwi", b"appl"])
    pcbas.BSORTS(4, fruits, 0)
    assert fruits.values() == [b"pear", b"kiwi", b"fig ", b"appl"]
    words = ["b", "abc", "xyz"]
    pcbas.BSORTS(3, words, 1)
    assert words == ["a", "bbc", "xyz"]


def test_services_take_plain_values():
    assert pcbas.TESTCHAR(ord("q"), ord("U")) == (True, ord("Q"))
    assert pcbas.XLOCASEX(ord("Q")) == ord("q")
    data = bytearray(b"Hello")
    pcbas.CONVERT(2, data, len(data))
    assert data == bytearray(b"hELLO")


def test_failures_raise():
    with pcbas.Session() as s:
        with pytest.raises(pcbas.Error) as e:
            s.locate(0, 1)
        assert e.value.code == pcbas.ERROR_INVALID_ARGUMENT
        assert str(e.value) == "pcbas_locate: invalid argument: outside the screen"
        with pytest.raises(pcbas.Error) as e:
            s.script("Enter F13")
        assert "line 1, step 2: unknown key 'F13'" in str(e.value)
        s.set_end_of_input(True)
        s.script("x")
        assert s.getkey() & 0xFF == ord("x")
        with pytest.raises(pcbas.InputEnded):
            s.getkey()


def test_a_window_needs_a_display(monkeypatch):
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        monkeypatch.delenv(name, raising=False)
    with pcbas.Session() as s:
        s.set_close_key(0x0400)
        with pytest.raises(pcbas.Error) as e:
            s.window_open()
        assert e.value.code == pcbas.ERROR_WINDOW
        assert str(e.value).startswith("pcbas_window_open: no window: ")
        s.window_close()


def test_sessions_keep_to_themselves(tmp_path):
    (tmp_path / "DOS").mkdir()
    (tmp_path / "README.TXT").write_text("x")
    with pcbas.Session() as a, pcbas.Session() as b:
        a.set_clock(1992, 9, 30, 9, 5, 7)
        b.set_clock(2001, 1, 1, 0, 0, 0)
        for s, want in ((a, b"Wednesday, September 30, 1992"), (b, b"Monday, January 1, 2001")):
            text, count = pcbas.String.spaces(30), pcbas.Integer()
            s.DATESTR(text, count, 0)
            assert text.left(count.value) == want
        a.map_drive("C", tmp_path)
        names, count, status = pcbas.StringArray([b" " * 12] * 4), pcbas.Integer(4), pcbas.Integer()
        a.ALLFILES(b"*.*\0", 0, names, count, status)
        assert (count.value, status.value, names[0].value) == (1, 0, b"README  .TXT")
        a.ZAPINI()
        a.ZAPWRT(0, 0, 5, b"hello", 0x1E)
        assert a.cell(1, 1) == 0x1E00 | ord("h")
        assert b.cell(1, 1) & 0xFF != ord("h")
        assert a.screen_text().startswith("hello")
        assert a.screen_cells()[0][:5] == [0x1E00 | c for c in b"hello"]


def test_keys_and_sound_reach_python():
    with pcbas.Session() as s:
        s.set_key_filter(lambda key: 0x3062 if key & 0xFF == ord("a") else key)
        s.script('"ac"')
        assert s.getkey() == 0x3062
        assert s.getkey() & 0xFF == ord("c")
        samples = []
        s.send_sound(samples.extend)
        s.GLISSANDO(500, 1500)
        s.sound_off()
        assert len(samples) >= 900 and any(samples)


def test_the_default_session_from_many_threads():
    failures = []

    def work():
        for _ in range(50):
            text, count = pcbas.String.spaces(30), pcbas.Integer()
            pcbas.DATESTR(text, count, 1)
            if not 0 < count.value <= 30:
                failures.append(count.value)
            numbers = [5, 4, 3, 2, 1]
            pcbas.BSORTN(5, numbers, 1)
            if numbers != [1, 2, 3, 4, 5]:
                failures.append(numbers)

    threads = [threading.Thread(target=work) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_a_missing_library_says_where_it_looked():
    env = dict(os.environ, PCBAS_LIBRARY="", PKG_CONFIG_PATH="/nonexistent", LD_LIBRARY_PATH="")
    env["PKG_CONFIG_LIBDIR"] = "/nonexistent"
    out = subprocess.run([sys.executable, "-c", "import pcbas; pcbas.MACHINE(pcbas.Integer())"],
                         env=env, capture_output=True, text=True)
    assert out.returncode != 0
    assert "pcbas.LibraryNotFound: pcbas: cannot load the pcbas library" in out.stderr
    assert "/nonexistent/pcbas.pc" in out.stderr and "PKG_CONFIG_PATH" in out.stderr
    assert "OSError" not in out.stderr


def test_the_library_is_found_as_pkg_config_finds_it(tmp_path):
    libdir = os.path.dirname(os.path.realpath(os.environ["PCBAS_LIBRARY"]))
    pc_dir = tmp_path / "pkgconfig"
    pc_dir.mkdir()
    (pc_dir / "pcbas.pc").write_text("prefix=${pcfiledir}/..\nlibdir=%s\nName: pcbas\n" % libdir)
    env = dict(os.environ, PCBAS_LIBRARY="", PKG_CONFIG_PATH=str(pc_dir))
    out = subprocess.run([sys.executable, "-c", "import pcbas; print(pcbas.library_path()[0])"],
                         env=env, capture_output=True, text=True, check=True)
    assert out.stdout.strip() == os.path.normpath(os.path.join(libdir, pcbas.SONAME))
