#!/usr/bin/env python3
"""Runs two romwright-cli builds on every input of a corpus (see
gen_corpus.py) and compares output bytes, stdout, stderr and exit status.

Usage: compare_cores.py OLD_CLI NEW_CLI CORPUS_DIR [--exact]

Each run gets the input's --size and the options its line in sizes.txt
names; every file it writes (a loaded memory file beside the design too) is
compared. --exact compares every input byte for byte, for two builds of one
tree (the vector and the portable code), without the older build's rules
below.

Inputs that hold a NUL byte before any Ctrl-Z are judged by the rule that the
first problem in input order decides: the old build told a NUL only after the
whole input. For them the expected outcome comes from the old build run on the
input cut before the line holding the first NUL: an error there is the
expected outcome, anything else means the NUL message.
Messages are compared as the core's text and the line it names: newer builds
write "romwright-cli: INPUT:LINE: text" where older ones wrote "line N: text"
(strict readings) or the text alone; a line the older build named must be
the same.
Prints one line per differing input and a summary; exits 1 on any difference.
ROMWRIGHT_COMPARE_ARGS adds options to both runs (e.g. "--style sync --fill 7"),
for builds that both know them.
ROMWRIGHT_COMPARE_DEFAULT_SIZE=1 runs both without --size, for an older build
whose default was 128 bytes: its runs that succeed must be the same; where it
stopped, its run with --size auto is the one expected (data past 128 bytes
is then read, and may hold an earlier problem).
"""
import os
import re
import subprocess
import sys
import tempfile


def run(cli, inp, size, options, work):
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    extra = os.environ.get("ROMWRIGHT_COMPARE_ARGS", "").split()
    sized = ["--size", size] if size else []
    p = subprocess.run([cli, *extra, *sized, *options, inp, os.path.join(work, "rom.vhd")],
                       capture_output=True)
    # The result line names a loaded memory file by its path.
    stdout = p.stdout.replace(work.encode(), b"OUTPUT-FOLDER")
    written = sorted(os.listdir(work))
    if written == ["rom.vhd"]:
        data = open(os.path.join(work, "rom.vhd"), "rb").read()
    else:
        data = tuple((name, open(os.path.join(work, name), "rb").read()) for name in written) or None
    return (p.returncode, stdout, p.stderr, data)


def run_old(cli, inp, size, options, work):
    """The older build's run; without a size, where its default of 128 bytes
    stopped it, what --size auto does instead."""
    result = run(cli, inp, size, options, work)
    if not size and result[0] != 0:
        result = run(cli, inp, "auto", options, work)
    return result


def message(stderr, inp):
    """(line, text) of a message: "romwright-cli: INPUT:LINE: text" as a newer
    build writes it, "line N: text" as an older one's strict reading did (N 0:
    no line), the line None where the message names none."""
    if stderr.startswith(b"romwright-cli: "):
        m = re.match(rb"romwright-cli: (?:" + re.escape(inp.encode()) + rb"(?::([0-9]+))?: )?(.*)", stderr, re.S)
        return (int(m.group(1)) if m.group(1) else None, m.group(2))
    m = re.match(rb"line ([0-9]+): (.*)", stderr, re.S)
    if m:
        return (int(m.group(1)) or None, m.group(2))
    return (None, stderr)


def same(expected, new, inp):
    """Whether new is the expected run: the same exit status, stdout and
    output, and the same message, whose line must agree where the expected
    one names a line (an older build named none outside strict readings)."""
    if expected[:2] != new[:2] or expected[3] != new[3]:
        return False
    if expected[2] == new[2]:
        return True
    (want_line, want), (got_line, got) = message(expected[2], inp), message(new[2], inp)
    return want == got and (want_line is None or want_line == got_line)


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
    exact = "--exact" in sys.argv[4:]
    entries = [line.split() for line in open(os.path.join(corpus, "sizes.txt"))]
    counts = {"same": 0, "nul-rule": 0, "differ": 0}
    with tempfile.TemporaryDirectory() as work:
        old_dir = os.path.join(work, "old")
        new_dir = os.path.join(work, "new")
        os.makedirs(old_dir)
        os.makedirs(new_dir)
        default_size = os.environ.get("ROMWRIGHT_COMPARE_DEFAULT_SIZE") == "1"
        for name, size, *options in entries:
            if default_size:
                size = None
            inp = os.path.join(corpus, name)
            data = open(inp, "rb").read()
            new = run(new_cli, inp, size, options, new_dir)
            cut = None if exact else first_nul_line_start(data)
            if cut is None:
                expected = run_old(old_cli, inp, size, options, old_dir)
                kind = "same"
            else:
                prefix = os.path.join(work, "prefix.hex")
                with open(prefix, "wb") as f:
                    f.write(data[:cut])
                before = run_old(old_cli, prefix, size, options, old_dir)
                # Messages name the file they read.
                before = (before[0], before[1], before[2].replace(prefix.encode(), inp.encode()), before[3])
                kind = "nul-rule"
                if before[0] == 1 and before[3] is None and b"Memory size" not in before[2][:40]:
                    expected = before
                else:
                    text = 'The file "%s" is not 8-bit text: it holds NUL bytes\n' % inp
                    expected = (1, b"", text.encode(), None)
            if expected == new if exact else same(expected, new, inp):
                counts[kind] += 1
            else:
                counts["differ"] += 1
                what = [f for f, a, b in zip(("exit", "stdout", "stderr", "output"), expected, new) if a != b]
                print("DIFFER %s (--size %s, %s): %s; expected %r got %r" %
                      (name, " ".join([size or "(size not given)"] + options), kind, ",".join(what), expected[2][:200] or expected[1][:100],
                       new[2][:200] or new[1][:100]))
    total = sum(counts.values())
    if exact:
        print("inputs %d: identical %d, differing %d" % (total, counts["same"], counts["differ"]))
    else:
        print("inputs %d: identical %d, NUL inputs as the first-problem rule says %d, differing %d" %
              (total, counts["same"], counts["nul-rule"], counts["differ"]))
    sys.exit(1 if counts["differ"] else 0)


if __name__ == "__main__":
    main()
