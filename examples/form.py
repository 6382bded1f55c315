#!/usr/bin/env python3
"""The order form of form.c from Python, through the pcbas module: a box, two fields
edited by GETSTRD, and a sorted list in a table.

    form.py [--library PATH] [--script STEPS]

Without --script it runs on the terminal when there is one, headless when there is
none."""
import argparse
import sys

import pcbas


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--library")
    parser.add_argument("--script")
    args = parser.parse_args()
    if args.library:
        pcbas.load(args.library)

    with pcbas.Session() as s:
        live = False
        if args.script is not None:
            s.script(args.script)
        else:
            try:
                s.terminal_open()
                live = True
            except pcbas.Error as e:
                print("form.py: %s; running headless" % e, file=sys.stderr)

        def print_at(row, column, text, attribute):
            s.ZAPWRT(row - 1, column - 1, len(text), text, attribute)

        def edit_field(row, column, width, source):
            """The text GETSTRD takes into a field under a picture source, or None on Esc."""
            picture = pcbas.String(source)
            if source:
                compiled, code = pcbas.Integer(), pcbas.Integer()
                s.MAKEPICTURE(picture, compiled, code)
                if code.value != 0:
                    return None
                picture = pcbas.String(picture.left(compiled.value))
            field, length, options = pcbas.String.spaces(width), pcbas.Integer(), pcbas.Integer()
            s.locate(row, column)
            s.GETSTRD(field, length, picture, 1, 0x70, options)
            return field.left(length.value) if options.value == 0 else None

        s.ZAPINI()
        for row in range(1, 26):
            print_at(row, 1, b" " * 80, 0x07)
        s.locate(2, 3)
        s.BOX(4, 36, b"\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC", 0x1F, 0)
        print_at(2, 5, b" Order ", 0x1E)
        print_at(3, 5, b"Name:", 0x1F)
        print_at(4, 5, b"Items:", 0x1F)
        print_at(6, 5, b"Enter ends a field, Esc leaves", 0x17)

        name = edit_field(3, 13, 12, b"")
        count = edit_field(4, 13, 3, b" 999") if name is not None else None
        if count is not None:
            upper = pcbas.String(name)
            s.CASESTR(upper, 1)
            words, spelled = pcbas.String.spaces(55), pcbas.Integer()
            s.SPELLNUMBER(int(count or b"0"), words, spelled, 0)
            print_at(8, 3, upper.value + b" ordered " + words.left(spelled.value) + b".", 0x0E)

            fruits = pcbas.StringArray([b"pear  ", b"apple ", b"quince", b"fig   "])
            s.BSORTS(len(fruits), fruits, 1)
            s.locate(10, 3)
            s.GRID([1, 1, 1, 1, -1], [6, -1],
                   b"\xDA\xC4\xC2\xBF\xB3 \xB3\xB3\xC3\xC4\xC5\xB4\xC0\xC4\xC1\xD9", 0x1F, 0)
            for i, fruit in enumerate(fruits.values()):
                print_at(11 + 2 * i, 4, fruit, 0x1F)
            if live:
                print_at(20, 3, b"Any key ends", 0x07)
                s.getkey()

        if live:
            s.terminal_close()
        else:
            sys.stdout.write(s.screen_text())


if __name__ == "__main__":
    try:
        main()
    except pcbas.Error as e:
        sys.exit("form.py: %s" % e)
