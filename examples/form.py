#!/usr/bin/env python3
"""The order form of form.c from Python, through libpcbas.so with ctypes: a box, two
fields edited by GETSTRD, and a sorted list in a table.

    form.py [--library PATH] [--script STEPS]

Without --script it runs on the terminal when there is one."""
import argparse
import ctypes
import ctypes.util
import sys


class StringDescriptor(ctypes.Structure):
    _fields_ = [("length", ctypes.c_int16), ("address", ctypes.POINTER(ctypes.c_ubyte))]


class BasicString:
    """A BASIC string: a buffer with room made for the text, and its descriptor."""

    def __init__(self, text: bytes):
        self.buffer = (ctypes.c_ubyte * max(len(text), 1)).from_buffer_copy(text or b"\0")
        self.desc = StringDescriptor(len(text), self.buffer)

    def value(self) -> bytes:
        return bytes(self.buffer[: self.desc.length])


def load(path):
    lib = ctypes.CDLL(path or ctypes.util.find_library("pcbas") or "libpcbas.so.0")
    i16 = ctypes.POINTER(ctypes.c_int16)
    desc = ctypes.POINTER(StringDescriptor)
    lib.BOX.argtypes = [i16, i16, desc, i16, i16]
    lib.GRID.argtypes = [i16, i16, desc, i16, i16]
    lib.CASESTR.argtypes = [desc, i16]
    lib.SPELLNUMBER.argtypes = [i16, desc, i16, i16]
    lib.BSORTS.argtypes = [i16, desc, i16]
    lib.MAKEPICTURE.argtypes = [desc, i16, i16]
    lib.GETSTRD.argtypes = [desc, i16, desc, i16, i16, i16]
    lib.ZAPWRT.argtypes = [ctypes.c_uint8, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p,
                           ctypes.c_uint8]
    lib.pcbas_script.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
    lib.pcbas_screen_text.argtypes = [ctypes.c_char_p, ctypes.c_int]
    lib.pcbas_getkey.restype = ctypes.c_uint16
    lib.pcbas_last_error_message.restype = ctypes.c_char_p
    return lib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--library")
    parser.add_argument("--script")
    args = parser.parse_args()
    pc = load(args.library)

    def integer(v):
        return ctypes.byref(ctypes.c_int16(v))

    def print_at(row, column, text: bytes, attribute):
        pc.ZAPWRT(row - 1, column - 1, len(text), text, attribute)

    live = False
    if args.script is not None:
        error = ctypes.create_string_buffer(120)
        if pc.pcbas_script(args.script.encode(), error, len(error)) != 0:
            sys.exit("form.py: " + error.value.decode())
    else:
        live = pc.pcbas_terminal_open() == 0

    for row in range(1, 26):
        print_at(row, 1, b" " * 80, 0x07)
    frame = BasicString(b"\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC")
    pc.pcbas_locate(2, 3)
    pc.BOX(integer(4), integer(36), ctypes.byref(frame.desc), integer(0x1F), integer(0))
    print_at(2, 5, b" Order ", 0x1E)
    print_at(3, 5, b"Name:", 0x1F)
    print_at(4, 5, b"Items:", 0x1F)
    print_at(6, 5, b"Enter ends a field, Esc leaves", 0x17)

    def edit_field(row, column, width, source: bytes):
        """The text GETSTRD takes into a field under a picture source, or None on Esc."""
        picture = BasicString(source + b" " * 8)
        picture.desc.length = len(source)
        if source:
            compiled, code = ctypes.c_int16(0), ctypes.c_int16(0)
            pc.MAKEPICTURE(ctypes.byref(picture.desc), ctypes.byref(compiled), ctypes.byref(code))
            if code.value != 0:
                return None
            picture.desc.length = compiled.value
        field = BasicString(b" " * width)
        length, options = ctypes.c_int16(0), ctypes.c_int16(0)
        pc.pcbas_locate(row, column)
        pc.GETSTRD(ctypes.byref(field.desc), ctypes.byref(length), ctypes.byref(picture.desc),
                   integer(1), integer(0x70), ctypes.byref(options))
        return field.value()[: length.value] if options.value == 0 else None

    name = edit_field(3, 13, 12, b"")
    count = edit_field(4, 13, 3, b" 999") if name is not None else None
    if count is not None:
        upper = BasicString(name)
        pc.CASESTR(ctypes.byref(upper.desc), integer(1))
        words = BasicString(b" " * 55)
        spelled = ctypes.c_int16(0)
        pc.SPELLNUMBER(integer(int(count or b"0")), ctypes.byref(words.desc),
                       ctypes.byref(spelled), integer(0))
        print_at(8, 3, upper.value() + b" ordered " + words.value()[: spelled.value] + b".", 0x0E)

        fruits = [BasicString(f) for f in (b"pear  ", b"apple ", b"quince", b"fig   ")]
        array = (StringDescriptor * len(fruits))(*[f.desc for f in fruits])
        pc.BSORTS(integer(len(fruits)), array, integer(1))
        grid_frame = BasicString(b"\xDA\xC4\xC2\xBF\xB3 \xB3\xB3\xC3\xC4\xC5\xB4\xC0\xC4\xC1\xD9")
        heights = (ctypes.c_int16 * 5)(1, 1, 1, 1, -1)
        widths = (ctypes.c_int16 * 2)(6, -1)
        pc.pcbas_locate(10, 3)
        pc.GRID(heights, widths, ctypes.byref(grid_frame.desc), integer(0x1F), integer(0))
        for i, f in enumerate(fruits):
            print_at(11 + 2 * i, 4, f.value(), 0x1F)
        if live:
            print_at(20, 3, b"Any key ends", 0x07)
            pc.pcbas_getkey()

    if live:
        pc.pcbas_terminal_close()
    else:
        screen = ctypes.create_string_buffer(25 * 81 * 3 + 1)
        pc.pcbas_screen_text(screen, len(screen))
        sys.stdout.write(screen.value.decode("utf-8"))
    if pc.pcbas_last_error() != 0:
        sys.exit("form.py: " + pc.pcbas_last_error_message().decode())


if __name__ == "__main__":
    main()
