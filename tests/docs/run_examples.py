#!/usr/bin/env python3
"""Compiles and runs every C, C++ and Python block of the docs' Markdown pages as the
program it is, against the built library, and checks what it prints against the text
block that follows it (when there is one), line by line with trailing blanks dropped.

    run_examples.py DOCS_DIR INCLUDE_DIR LIBRARY PYTHON_DIR CC CXX [PYTHON]

PCBAS_EXAMPLE_FLAGS adds compiler flags (a sanitizer build's library needs its own).
"""
import os
import re
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"```(c|cpp|python)\n(.*?)```\s*(?:```text\n(.*?)```)?", re.S)


def lines(text):
    return [l.rstrip() for l in text.rstrip("\n").split("\n")]


def main():
    docs, include, library, python_dir, cc, cxx = sys.argv[1:7]
    python = sys.argv[7] if len(sys.argv) > 7 else sys.executable
    libdir = os.path.dirname(os.path.abspath(library))
    work = tempfile.mkdtemp(prefix="pcbas-docs-")
    made = []
    failures, ran = 0, 0
    env = dict(os.environ, LD_LIBRARY_PATH=libdir, PCBAS_LIBRARY=os.path.abspath(library),
               PYTHONPATH=python_dir, PYTHONDONTWRITEBYTECODE="1")
    try:
        for page in sorted(f for f in os.listdir(docs) if f.endswith(".md")):
            with open(os.path.join(docs, page), encoding="utf-8") as f:
                text = f.read()
            for n, m in enumerate(BLOCK.finditer(text), 1):
                language, code, want = m.group(1), m.group(2), m.group(3)
                where = "%s, example %d (%s)" % (page, n, language)
                stem = os.path.join(work, "example%d_%d" % (len(made), n))
                source = stem + {"c": ".c", "cpp": ".cpp", "python": ".py"}[language]
                with open(source, "w", encoding="utf-8") as f:
                    f.write(code)
                made.append(source)
                if language == "python":
                    command = [python, source]
                else:
                    compiler = [cc, "-std=c99"] if language == "c" else [cxx, "-std=c++20"]
                    build = compiler + ["-Wall", "-Werror", "-I" + include, source, library,
                                        "-o", stem] + os.environ.get("PCBAS_EXAMPLE_FLAGS", "").split()
                    made.append(stem)
                    out = subprocess.run(build, capture_output=True, text=True)
                    if out.returncode != 0:
                        print("FAILED to build %s:\n%s" % (where, out.stderr))
                        failures += 1
                        continue
                    command = [stem]
                out = subprocess.run(command, capture_output=True, text=True, env=env, timeout=120)
                ran += 1
                if out.returncode != 0:
                    print("FAILED %s: exit status %d\n%s%s" % (where, out.returncode, out.stdout, out.stderr))
                    failures += 1
                elif want is not None and lines(out.stdout) != lines(want):
                    print("FAILED %s: it printed\n%s\nnot\n%s" % (where, out.stdout, want))
                    failures += 1
    finally:
        for path in made:
            if os.path.exists(path):
                os.remove(path)
        os.rmdir(work)
    print("%d examples run, %d failed" % (ran, failures))
    return 1 if failures or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
