#!/usr/bin/env python3
"""Runs two romwright-cli builds on every input of a corpus (see
gen_corpus.py) and compares output bytes, stdout, stderr and exit status.

Usage: compare_cores.py OLD_CLI NEW_CLI CORPUS_DIR

Inputs that hold a NUL byte before any Ctrl-Z are judged by the rule that the
first problem in input order decides: the old build told a NUL only after the
whole input. For them the expected outcome comes from the old build run on the
input cut before the line holding the first NUL: an error there is the
expected outcome, anything else means the NUL message.
Prints one line per differing input and a summary; exits 1 on any difference.
ROMWRIGHT_COMPARE_ARGS adds options to both runs (e.g. "--style sync --fill 7"),
for builds that both know them.
"""
import os
import subprocess
import sys
import tempfile


def run(cli, inp, size, work):
    out = os.path.join(work, "rom.vhd")
    if os.path.exists(out):
        os.remove(out)
    extra = os.environ.get("ROMWRIGHT_COMPARE_ARGS", "").split()
    p = subprocess.run([cli, *extra, "--size", size, inp, out], capture_output=True)
    data = open(out, "rb").read() if os.path.exists(out) else None
    return (p.returncode, p.stdout, p.stderr, data)


def first_nul_line_start(data):
    """Where the line holding the first NUL starts, or None when no NUL is read."""
    nul = data.find(b"\0")
    if nul < 0:
        return None
    z = data.find(b"\x1a")
    if 0 <= z < nul:
        return None
    return data.rfind(b"\n", 0, nul) + 1


def main():
    old_cli, new_cli, corpus = sys.argv[1:4]
    entries = [line.split() for line in open(os.path.join(corpus, "sizes.txt"))]
    counts = {"same": 0, "nul-rule": 0, "differ": 0}
    with tempfile.TemporaryDirectory() as work:
        old_dir = os.path.join(work, "old")
        new_dir = os.path.join(work, "new")
        os.makedirs(old_dir)
        os.makedirs(new_dir)
        for name, size in entries:
            inp = os.path.join(corpus, name)
            data = open(inp, "rb").read()
            new = run(new_cli, inp, size, new_dir)
            cut = first_nul_line_start(data)
            if cut is None:
                expected = run(old_cli, inp, size, old_dir)
                kind = "same"
            else:
                prefix = os.path.join(work, "prefix.hex")
                with open(prefix, "wb") as f:
                    f.write(data[:cut])
                before = run(old_cli, prefix, size, old_dir)
                kind = "nul-rule"
                if before[0] == 1 and before[3] is None and not before[2].startswith(b"Memory size"):
                    expected = before
                else:
                    text = 'The file "%s" is not 8-bit text: it holds NUL bytes\n' % inp
                    expected = (1, b"", text.encode(), None)
            if new == expected:
                counts[kind] += 1
            else:
                counts["differ"] += 1
                what = [f for f, a, b in zip(("exit", "stdout", "stderr", "output"), expected, new) if a != b]
                print("DIFFER %s (--size %s, %s): %s; expected %r got %r" %
                      (name, size, kind, ",".join(what), expected[2][:200] or expected[1][:100],
                       new[2][:200] or new[1][:100]))
    total = sum(counts.values())
    print("inputs %d: identical %d, NUL inputs as the first-problem rule says %d, differing %d" %
          (total, counts["same"], counts["nul-rule"], counts["differ"]))
    sys.exit(1 if counts["differ"] else 0)


if __name__ == "__main__":
    main()
