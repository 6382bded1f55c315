"""pcbas from Python: the BASIC-callable procedures over libpcbas.so, through ctypes.

    import pcbas
    name = pcbas.String(b"ada lovelace")
    pcbas.CASESTR(name, 1)                 # on this thread's current session
    name.value                             # b'ADA LOVELACE'

    with pcbas.Session() as s:             # a session of its own: a PC and its library
        s.set_clock(1992, 9, 30, 9, 5, 7)
        text, count = pcbas.String.spaces(30), pcbas.Integer()
        s.DATESTR(text, count, 0)
        text.left(count.value)             # b'Wednesday, September 30, 1992'

A procedure takes its arguments as BASIC passes them: an Integer or a String object
for a variable it may write, an IntegerArray or StringArray (or a list, which comes back
changed) for an array from its first element, and a plain int, bytes or str where a
constant will do. Services take and give plain values. A call that fails raises
pcbas.Error; a session whose input has ended raises pcbas.InputEnded.

The library is found as pkg-config finds pcbas.pc (PKG_CONFIG_PATH, the prefix this
module was installed with, then pkg-config's own folders), then as the system loader
finds libpcbas.so.0; PCBAS_LIBRARY names it outright, and load(path) picks one before
the first call.
"""

import ctypes
import os
import re
import subprocess
import threading

__all__ = ["Error", "InputEnded", "LibraryNotFound", "String", "Integer", "StringArray",
           "IntegerArray", "Session", "load", "library_path"]

SONAME = "libpcbas.so.0"
SOUND_RATE = 48000


class LibraryNotFound(ImportError):
    """libpcbas.so could not be found or loaded."""


class Error(Exception):
    """A call into the library failed: code is one of the PCBAS_ERROR_ values."""

    def __init__(self, code, message):
        super().__init__(message)
        self.code = code


class InputEnded(Error):
    """The session's input ended while a call polled for more (end of input set to fail)."""


ERROR_INVALID_ARGUMENT = 4
ERROR_TERMINAL = 5
ERROR_BUSY = 6
ERROR_NO_SOUND = 7
ERROR_INPUT_ENDED = 8
ERROR_IO = 9
ERROR_WINDOW = 10
ERROR_NO_FONT = 11


# --- Finding the library -------------------------------------------------------------

def _pc_dirs():
    """The folders pkg-config reads .pc files from, in its order, with the one of the
    prefix this module was installed into (<prefix>/lib/python3/site-packages/pcbas)
    before pkg-config's own."""
    dirs = [d for d in os.environ.get("PKG_CONFIG_PATH", "").split(os.pathsep) if d]
    here = os.path.dirname(os.path.abspath(__file__))
    installed = os.path.normpath(os.path.join(here, "..", "..", "..", "pkgconfig"))
    if os.path.isfile(os.path.join(installed, "pcbas.pc")):
        dirs.append(installed)
    if os.environ.get("PKG_CONFIG_LIBDIR"):
        return dirs + [d for d in os.environ["PKG_CONFIG_LIBDIR"].split(os.pathsep) if d]
    try:
        out = subprocess.run(["pkg-config", "--variable", "pc_path", "pkg-config"],
                             capture_output=True, text=True, timeout=10)
        own = out.stdout.strip().split(os.pathsep) if out.returncode == 0 else []
    except (OSError, subprocess.SubprocessError):
        own = []
    if not own:
        own = ["/usr/local/lib/x86_64-linux-gnu/pkgconfig", "/usr/local/lib/pkgconfig",
               "/usr/local/share/pkgconfig", "/usr/lib/x86_64-linux-gnu/pkgconfig",
               "/usr/lib/pkgconfig", "/usr/share/pkgconfig"]
    return dirs + [d for d in own if d]


def _libdir_of(pc_file):
    """The libdir a .pc file names, its variables put in as pkg-config does."""
    variables = {"pcfiledir": os.path.dirname(os.path.abspath(pc_file))}
    with open(pc_file, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([A-Za-z_][A-Za-z0-9_.]*)=(.*)$", line.strip())
            if not m:
                continue
            value = re.sub(r"\$\{([^}]*)\}", lambda v: variables.get(v.group(1), ""), m.group(2))
            variables[m.group(1)] = value
    return variables.get("libdir")


def library_path():
    """Where the library would be loaded from, and the places looked at on the way."""
    looked = []
    explicit = os.environ.get("PCBAS_LIBRARY")
    if explicit:
        return explicit, ["PCBAS_LIBRARY=" + explicit]
    for d in _pc_dirs():
        pc = os.path.join(d, "pcbas.pc")
        looked.append(pc)
        if os.path.isfile(pc):
            libdir = _libdir_of(pc)
            if libdir:
                candidate = os.path.normpath(os.path.join(libdir, SONAME))
                if os.path.exists(candidate):
                    return candidate, looked
                looked.append(candidate + " (named by " + pc + ")")
    looked.append(SONAME + " on the system loader's path")
    return SONAME, looked


_lib = None
_load_lock = threading.Lock()


def load(path=None):
    """Loads libpcbas.so (path, or as library_path() finds it) and returns it."""
    global _lib
    with _load_lock:
        if _lib is not None and path is None:
            return _lib
        chosen, looked = (path, [path]) if path else library_path()
        try:
            lib = ctypes.CDLL(chosen)
        except OSError as e:
            raise LibraryNotFound(
                "pcbas: cannot load the pcbas library (%s). Looked at:\n  %s\n"
                "Install pcbas, then set PKG_CONFIG_PATH=<prefix>/lib/pkgconfig, or "
                "PCBAS_LIBRARY=<path>/libpcbas.so.0." % (e, "\n  ".join(looked))) from None
        _declare(lib)
        _lib = lib
        return lib


def _c():
    return _lib if _lib is not None else load()


# --- BASIC's side of a call ----------------------------------------------------------

class StringDescriptor(ctypes.Structure):
    _fields_ = [("length", ctypes.c_int16), ("address", ctypes.POINTER(ctypes.c_ubyte))]


def _as_bytes(text):
    if isinstance(text, str):
        return text.encode("cp437")
    return bytes(text)


class String:
    """A BASIC string: bytes with their room made, which procedures write in place and
    never lengthen or shorten. str is taken as code page 437."""

    def __init__(self, text=b""):
        data = _as_bytes(text)
        if len(data) > 32767:
            raise ValueError("a BASIC string holds at most 32767 bytes")
        self._buffer = (ctypes.c_ubyte * max(len(data), 1)).from_buffer_copy(data or b"\0")
        self.desc = StringDescriptor(len(data), self._buffer)

    @classmethod
    def spaces(cls, n, ch=b" "):
        """SPACE$(n), or STRING$(n, ch)."""
        return cls(_as_bytes(ch) * max(n, 0))

    @property
    def value(self):
        return bytes(self._buffer[: self.desc.length])

    @property
    def text(self):
        return self.value.decode("cp437")

    def left(self, n):
        """LEFT$: the first n bytes, for the length a procedure reported."""
        return self.value[: max(int(n), 0)]

    def __len__(self):
        return self.desc.length

    def __bytes__(self):
        return self.value

    def __repr__(self):
        return "String(%r)" % self.value


class Integer:
    """A BASIC INTEGER variable: 16 bits, signed."""

    def __init__(self, value=0):
        self._c = ctypes.c_int16()
        self.value = value

    @property
    def value(self):
        return self._c.value

    @value.setter
    def value(self, v):
        v = int(v)
        if not -32768 <= v <= 65535:
            raise ValueError("an INTEGER is 16 bits: -32768 to 32767 (or 0 to 65535 unsigned)")
        self._c.value = v - 65536 if v > 32767 else v

    def __int__(self):
        return self.value

    __index__ = __int__

    def __eq__(self, other):
        return self.value == int(other)

    def __hash__(self):
        return hash(self.value)

    def __repr__(self):
        return "Integer(%d)" % self.value


class IntegerArray:
    """An INTEGER array; a procedure takes it from its first element."""

    def __init__(self, values):
        values = list(values)
        self._c = (ctypes.c_int16 * max(len(values), 1))()
        self._n = len(values)
        for i, v in enumerate(values):
            self[i] = v

    def __len__(self):
        return self._n

    def __getitem__(self, i):
        if not 0 <= i < self._n:
            raise IndexError(i)
        return self._c[i]

    def __setitem__(self, i, v):
        if not 0 <= i < self._n:
            raise IndexError(i)
        self._c[i] = Integer(v).value

    def values(self):
        return [self._c[i] for i in range(self._n)]


class StringArray:
    """A string array: descriptors side by side, each string with bytes of its own."""

    def __init__(self, items):
        self.strings = [s if isinstance(s, String) else String(s) for s in items]
        self._c = (StringDescriptor * max(len(self.strings), 1))()
        for i, s in enumerate(self.strings):
            self._c[i] = s.desc

    def __len__(self):
        return len(self.strings)

    def __getitem__(self, i):
        return self.strings[i]

    def values(self):
        # A sort moves bytes between the strings, never descriptors.
        return [s.value for s in self.strings]


# --- The entries ---------------------------------------------------------------------

class PcbasEntryInfo(ctypes.Structure):
    _fields_ = [(n, ctypes.c_char_p) for n in ("name", "kind", "result", "parameters", "arguments")]


class CharTest(ctypes.Structure):
    _fields_ = [("accepted", ctypes.c_uint8), ("store", ctypes.c_uint8)]


class VirtualPoint(ctypes.Structure):
    _fields_ = [("x", ctypes.c_uint16), ("y", ctypes.c_uint16)]


class CellPosition(ctypes.Structure):
    _fields_ = [("column", ctypes.c_uint16), ("row", ctypes.c_uint16)]


_C_TYPES = {
    "void": None, "int": ctypes.c_int, "int16_t": ctypes.c_int16, "uint8_t": ctypes.c_uint8,
    "uint16_t": ctypes.c_uint16, "const uint8_t*": ctypes.c_char_p,
    "uint8_t*": ctypes.c_char_p, "PcbasCharTest": CharTest,
    "PcbasVirtualPoint": VirtualPoint, "PcbasCellPosition": CellPosition,
}


def _split(list_text):
    """The entries of a parenthesised list as entries.h writes it."""
    inner = list_text.strip()[1:-1].strip()
    if not inner or inner == "void":
        return []
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(inner):
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0:
            parts.append(inner[start:i].strip())
            start = i + 1
    parts.append(inner[start:].strip())
    return parts


def _c_type(parameter):
    """The C type of a parameter such as "const uint8_t* text" or "int16_t * rows"."""
    m = re.match(r"^(.*?)\s*\b[A-Za-z_]\w*$", parameter.strip())
    return re.sub(r"\s*\*", "*", m.group(1)).strip()


class _Procedure:
    def __init__(self, name, parameters, arguments):
        self.name = name
        self.strings = [p.startswith("StringDescriptor") for p in _split(parameters)]
        self.arrays = [a.startswith("PCBAS_ARRAY(") for a in _split(arguments)]

    def declare(self, lib):
        f = getattr(lib, self.name)
        f.restype, f.argtypes = None, [ctypes.c_void_p] * len(self.strings)

    def call(self, lib, args):
        if len(args) != len(self.strings):
            raise TypeError("%s takes %d arguments, not %d" % (self.name, len(self.strings), len(args)))
        c_args, copy_back = [], []
        for is_string, is_array, a in zip(self.strings, self.arrays, args):
            if is_array:
                if isinstance(a, list):
                    holder = StringArray(a) if is_string else IntegerArray(a)
                    copy_back.append((a, holder))
                    a = holder
                if not isinstance(a, StringArray if is_string else IntegerArray):
                    raise TypeError("%s: an array argument takes a %s or a list" %
                                    (self.name, "StringArray" if is_string else "IntegerArray"))
                c_args.append(ctypes.cast(a._c, ctypes.c_void_p))
            elif is_string:
                s = a if isinstance(a, String) else String(a)
                c_args.append(ctypes.cast(ctypes.pointer(s.desc), ctypes.c_void_p))
            else:
                i = a if isinstance(a, Integer) else Integer(a)
                c_args.append(ctypes.cast(ctypes.pointer(i._c), ctypes.c_void_p))
        getattr(lib, self.name)(*c_args)
        _check(lib)
        for target, holder in copy_back:
            values = holder.values()
            # Strings come back as the kind they went in as.
            target[:] = [v.decode("cp437") if isinstance(t, str) else v
                         for t, v in zip(target, values)]


class _Service:
    def __init__(self, lib, name, result, parameters):
        self.name = name
        f = getattr(lib, name)
        f.restype = _C_TYPES[result]
        f.argtypes = [_C_TYPES[_c_type(p)] for p in _split(parameters)]
        self.mutable = [_c_type(p) == "uint8_t*" for p in _split(parameters)]

    def call(self, lib, args):
        c_args, keep = [], []
        for mutable, a in zip(self.mutable, args):
            if mutable:
                # CONVERT changes its bytes in place: a bytearray or a String.
                if isinstance(a, String):
                    a = ctypes.cast(a._buffer, ctypes.c_char_p)
                elif isinstance(a, bytearray):
                    buf = (ctypes.c_char * max(len(a), 1)).from_buffer(a) if a else None
                    keep.append(buf)
                    a = ctypes.cast(buf, ctypes.c_char_p) if buf is not None else None
                else:
                    raise TypeError("%s changes its bytes in place: give a bytearray or a String"
                                    % self.name)
            elif isinstance(a, (str, String)):
                a = _as_bytes(a)
            c_args.append(a)
        result = getattr(lib, self.name)(*c_args)
        _check(lib)
        if isinstance(result, CharTest):
            return bool(result.accepted), result.store
        if isinstance(result, VirtualPoint):
            return result.x, result.y
        if isinstance(result, CellPosition):
            return result.column, result.row
        return result


_entries = {}


def _declare(lib):
    p = ctypes.c_void_p
    declared = {
        "pcbas_last_error": (ctypes.c_int, []),
        "pcbas_last_error_message": (ctypes.c_char_p, []),
        "pcbas_session_new": (p, []),
        "pcbas_session_free": (ctypes.c_int, [p]),
        "pcbas_default_session": (p, []),
        "pcbas_session_use": (p, [p]),
        "pcbas_session_current": (p, []),
        "pcbas_entry": (ctypes.c_int, [ctypes.c_int, ctypes.POINTER(PcbasEntryInfo)]),
        "pcbas_script": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]),
        "pcbas_script_check": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]),
        "pcbas_set_end_of_input": (ctypes.c_int, [ctypes.c_int]),
        "pcbas_screen_text": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_int]),
        "pcbas_screen_size": (ctypes.c_int, [ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]),
        "pcbas_screen_cells": (ctypes.c_int, [ctypes.POINTER(ctypes.c_uint16), ctypes.c_int, ctypes.c_int]),
        "pcbas_cell": (ctypes.c_int, [ctypes.c_int, ctypes.c_int]),
        "pcbas_locate": (ctypes.c_int, [ctypes.c_int, ctypes.c_int]),
        "pcbas_set_video_mode": (ctypes.c_int, [ctypes.c_int]),
        "pcbas_map_drive": (ctypes.c_int, [ctypes.c_char, ctypes.c_char_p]),
        "pcbas_set_clock": (ctypes.c_int, [ctypes.c_int] * 7),
        "pcbas_use_host_clock": (None, []),
        "pcbas_set_code_page_letters": (ctypes.c_int, [ctypes.c_int]),
        "pcbas_printer_file": (ctypes.c_int, [ctypes.c_int, ctypes.c_char_p]),
        "pcbas_printer_command": (ctypes.c_int, [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p)]),
        "pcbas_print": (ctypes.c_int, [ctypes.c_int, ctypes.c_char_p, ctypes.c_int]),
        "pcbas_inkey": (ctypes.c_uint16, []),
        "pcbas_getkey": (ctypes.c_uint16, []),
        "pcbas_set_key_filter": (ctypes.c_int, [p, p]),
        "pcbas_sound": (ctypes.c_int, [ctypes.c_int]),
        "pcbas_sound_wav": (ctypes.c_int, [ctypes.c_char_p]),
        "pcbas_sound_samples": (ctypes.c_int, [p, p]),
        "pcbas_terminal_open": (ctypes.c_int, []),
        "pcbas_terminal_close": (None, []),
        "pcbas_window_open": (ctypes.c_int, []),
        "pcbas_window_close": (None, []),
        "pcbas_set_close_key": (ctypes.c_int, [ctypes.c_int]),
        "pcbas_reload": (None, []),
    }
    for name, (restype, argtypes) in declared.items():
        f = getattr(lib, name)
        f.restype, f.argtypes = restype, argtypes
    _entries.clear()
    info, i = PcbasEntryInfo(), 0
    while lib.pcbas_entry(i, ctypes.byref(info)):
        name, kind = info.name.decode(), info.kind.decode()
        if kind == "procedure":
            _entries[name] = _Procedure(name, info.parameters.decode(), info.arguments.decode())
            _entries[name].declare(lib)
        elif kind == "service":
            _entries[name] = _Service(lib, name, info.result.decode(), info.parameters.decode())
        else:
            f = getattr(lib, "pcbas_" + name)
            element = ctypes.c_uint16 if "uint16_t" in info.result.decode() else ctypes.c_uint8
            f.restype, f.argtypes = ctypes.POINTER(element * int(info.arguments)), []
            _entries[name] = ("datum", f)
        i += 1


def _check(lib):
    code = lib.pcbas_last_error()
    if code:
        message = lib.pcbas_last_error_message().decode(errors="replace")
        raise (InputEnded if code == ERROR_INPUT_ENDED else Error)(code, message)


def _call(name, args):
    lib = _c()
    entry = _entries.get(name)
    if entry is None:
        raise AttributeError(name)
    if isinstance(entry, tuple):
        view = entry[1]()
        _check(lib)
        return view.contents
    return entry.call(lib, args)


def __getattr__(name):
    """The procedures, services and public data, on this thread's current session."""
    if name.isupper():
        _c()
        if name in _entries:
            return lambda *args: _call(name, args)
    raise AttributeError("module 'pcbas' has no attribute %r" % name)


# --- Sessions ------------------------------------------------------------------------

_KEY_FILTER = ctypes.CFUNCTYPE(ctypes.c_uint16, ctypes.c_uint16, ctypes.c_void_p)
_SOUND_SINK = ctypes.CFUNCTYPE(None, ctypes.POINTER(ctypes.c_int16), ctypes.c_int, ctypes.c_void_p)


class Session:
    """A PC and the library loaded on it. Session() makes one of its own, freed by
    close() or at the end of a with block; Session.default() is the process's shared one.
    Every method runs with this session current, whatever the thread's current one is. A
    session of your own is for one thread at a time; the default one for any number."""

    def __init__(self, _handle=None):
        lib = _c()
        self._own = _handle is None
        self._handle = lib.pcbas_session_new() if self._own else _handle
        if not self._handle:
            _check(lib)
        self._callbacks = {}

    @classmethod
    def default(cls):
        lib = _c()
        return cls(_handle=lib.pcbas_default_session())

    def close(self):
        if self._own and self._handle:
            lib = _c()
            if lib.pcbas_session_free(self._handle) != 0:
                _check(lib)
            self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def _run(self, function, *args):
        lib = _c()
        if not self._handle:
            raise Error(ERROR_INVALID_ARGUMENT, "the session is closed")
        previous = lib.pcbas_session_use(self._handle)
        try:
            result = function(lib, *args)
            return result
        finally:
            lib.pcbas_session_use(previous)

    def __getattr__(self, name):
        if name.isupper():
            _c()
            if name in _entries:
                return lambda *args: self._run(lambda lib, a: _call(name, a), args)
        raise AttributeError("Session has no attribute %r" % name)

    def _checked(self, name, *args):
        def call(lib):
            result = getattr(lib, name)(*args)
            _check(lib)
            return result
        return self._run(call)

    # Input
    def script(self, steps):
        """Gives the session these steps as its input (the step syntax is in pcbas.h)."""
        def call(lib):
            error = ctypes.create_string_buffer(200)
            if lib.pcbas_script(_as_bytes(steps), error, len(error)) != 0:
                _check(lib)
        self._run(call)

    def set_end_of_input(self, fail):
        """fail: the first poll after the input's end raises InputEnded; else Esc comes."""
        self._checked("pcbas_set_end_of_input", 1 if fail else 0)

    def set_key_filter(self, function):
        """Every key (scan << 8 | character) goes through function before it enters the
        keyboard buffer; None removes it. What it raises keeps the key as it came."""
        if function is None:
            self._callbacks.pop("keys", None)
            return self._checked("pcbas_set_key_filter", None, None)

        def trampoline(key, _data):
            try:
                return int(function(key)) & 0xFFFF
            except Exception:
                return key
        self._callbacks["keys"] = _KEY_FILTER(trampoline)
        self._checked("pcbas_set_key_filter", ctypes.cast(self._callbacks["keys"], ctypes.c_void_p), None)

    def inkey(self):
        return self._checked("pcbas_inkey")

    def getkey(self):
        return self._checked("pcbas_getkey")

    # Screen
    def screen_text(self):
        def call(lib):
            n = lib.pcbas_screen_text(None, 0)
            _check(lib)
            buf = ctypes.create_string_buffer(n + 1)
            lib.pcbas_screen_text(buf, len(buf))
            return buf.value.decode("utf-8")
        return self._run(call)

    def screen_cells(self, with_pointer=False):
        """The rows of the active page, each a list of (attribute << 8) | character."""
        def call(lib):
            rows, columns = ctypes.c_int(), ctypes.c_int()
            lib.pcbas_screen_size(ctypes.byref(rows), ctypes.byref(columns))
            cells = (ctypes.c_uint16 * (rows.value * columns.value))()
            lib.pcbas_screen_cells(cells, len(cells), 1 if with_pointer else 0)
            _check(lib)
            return [list(cells[r * columns.value:(r + 1) * columns.value]) for r in range(rows.value)]
        return self._run(call)

    def cell(self, row, column):
        return self._checked("pcbas_cell", row, column)

    def locate(self, row, column):
        self._checked("pcbas_locate", row, column)

    def set_video_mode(self, mode):
        self._checked("pcbas_set_video_mode", mode)

    # The machine
    def map_drive(self, letter, folder):
        self._checked("pcbas_map_drive", _as_bytes(letter)[:1], os.fsencode(folder))

    def set_clock(self, year, month, day, hour, minute, second, hundredths=0):
        self._checked("pcbas_set_clock", year, month, day, hour, minute, second, hundredths)

    def use_host_clock(self):
        self._checked("pcbas_use_host_clock")

    def reload(self):
        self._checked("pcbas_reload")

    # Sound
    def play_sound(self):
        """Live sound: True when it plays, False when there is no sound device."""
        def call(lib):
            if lib.pcbas_sound(1) == 1:
                return True
            if lib.pcbas_last_error() != ERROR_NO_SOUND:
                _check(lib)
            return False
        return self._run(call)

    def record_sound(self, wav_path):
        self._checked("pcbas_sound_wav", os.fsencode(wav_path))

    def send_sound(self, function):
        """Hands the samples (a list of ints, 16-bit mono at SOUND_RATE) to function as
        they are rendered."""
        def trampoline(samples, count, _data):
            try:
                function(samples[:count])
            except Exception:
                pass
        self._callbacks["sound"] = _SOUND_SINK(trampoline)
        self._checked("pcbas_sound_samples", ctypes.cast(self._callbacks["sound"], ctypes.c_void_p), None)

    def sound_off(self):
        self._checked("pcbas_sound", 0)
        self._callbacks.pop("sound", None)

    # Terminal
    def terminal_open(self):
        self._checked("pcbas_terminal_open")

    def terminal_close(self):
        self._checked("pcbas_terminal_close")

    # Window (where the library has SDL2)
    def window_open(self):
        """Shows the session in a window of its own, with the whole PC keyboard."""
        self._checked("pcbas_window_open")

    def window_close(self):
        self._checked("pcbas_window_close")

    def set_close_key(self, key):
        """The key a window's close box puts into the keyboard buffer (Esc unless set)."""
        self._checked("pcbas_set_close_key", key)
