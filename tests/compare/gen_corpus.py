#!/usr/bin/env python3
"""Writes a random corpus of converter inputs: DIR/NNNNN.hex and DIR/sizes.txt
(one line per input: its name, a --size value and, with --options, the
other options of its run).

Usage: gen_corpus.py DIR [COUNT] [SEED] [--options]

Inputs cover every memory size, repeated images, two values for one address,
bytes beyond the memory, long lines (past any read block), lone CRs, CR-only
line ends, blanks and tabs, blank-line runs, Ctrl-Z, bad digits, other record
types and random damage; a share of them hold NUL bytes.
With --options most runs also get their own output format and style, word
width and byte order, and at times a fill, a base, extended records, strict
reading, an entity name or the size taken from the data; a share of the
inputs are S-records or binary files (with --input), damaged the same ways.
Without it the corpus is the Intel HEX one at a fixed --size, as before.
"""
import os
import random
import sys

SIZES = ["128", "256", "512", "1k", "2k", "4k", "8k", "16k", "32k"]


def record(addr, data, rtype=0, count=None):
    count = len(data) if count is None else count
    body = bytes([count & 0xFF, (addr >> 8) & 0xFF, addr & 0xFF, rtype]) + bytes(data)
    check = (-sum(body)) & 0xFF
    return (":" + body.hex().upper() + "%02X" % check).encode()


def image_records(rng, size, per_line, fill=1.0, lower=False):
    out = []
    a = 0
    while a < size:
        n = min(per_line, size - a)
        if rng.random() < fill:
            line = record(a, [rng.randrange(256) for _ in range(n)])
            out.append(line.lower() if lower else line)
        a += n
    return out


def join(rng, lines, eol_mode):
    out = bytearray()
    for line in lines:
        out += line
        if eol_mode == "lf":
            out += b"\n"
        elif eol_mode == "crlf":
            out += b"\r\n"
        elif eol_mode == "cr":
            out += b"\r"
        else:
            out += rng.choice([b"\n", b"\r\n", b"\n", b"\r\n", b"\r\r\n", b" \n", b"\t\r\n", b"\n\n"])
    return out


def damage(rng, data, kinds):
    data = bytearray(data)
    if not data:
        return data
    for _ in range(rng.randrange(1, 4)):
        kind = rng.choice(kinds)
        at = rng.randrange(len(data))
        if kind == "char":
            data[at] = rng.choice(b"G g+-zX:0 \t")
        elif kind == "cr":
            data[at:at] = b"\r" * rng.randrange(1, 4)
        elif kind == "blank":
            data[at:at] = rng.choice([b" ", b"\t", b"  ", b" \t ", b" " * rng.randrange(5, 40)])
        elif kind == "ctrlz":
            data[at:at] = b"\x1a"
        elif kind == "drop":
            del data[at:at + rng.randrange(1, 5)]
        elif kind == "byte":
            data[at] = rng.randrange(1, 256)
        elif kind == "lf":
            data[at:at] = b"\n"
    return data


def long_line(rng):
    n = rng.choice([300, 5000, 40000, 70000, 140000, 300000])
    addr = rng.randrange(0, 0x8000)
    data = [rng.randrange(256) for _ in range(min(n, 4096))]
    hexdata = (bytes(data).hex().upper() * (n // len(data) + 1))[: 2 * n]
    line = (":%02X%04X00" % (n & 0xFF, addr)).encode() + hexdata.encode() + b"7F"
    tail = rng.choice([b"", b"", b" " * rng.randrange(1, 100000), b"\t \t", b" " * 70000 + b"X"])
    return line + tail


def make(rng, i):
    """One input and its --size value."""
    size_index = rng.randrange(9)
    size = 128 << size_index
    kind = rng.choice(["image", "image", "repeat", "conflict", "toosmall", "long", "lonecr", "cronly",
                       "blanks", "ctrlz", "damage", "damage", "types", "tiny", "edge"] + ["big"] * (rng.random() < 0.4))
    eol = rng.choice(["lf", "crlf", "mixed"])
    per_line = rng.choice([1, 3, 8, 16, 16, 32, 32, 64, 255])
    lines = []
    if kind in ("image", "damage", "lonecr", "ctrlz", "blanks"):
        lines = image_records(rng, rng.randrange(1, size + 1), per_line, rng.choice([1.0, 0.7]),
                              lower=rng.random() < 0.1)
    elif kind == "repeat":
        base = image_records(rng, rng.randrange(1, size + 1), per_line)
        lines = base * rng.randrange(2, 12)
    elif kind == "conflict":
        base = image_records(rng, rng.randrange(1, size + 1), per_line)
        lines = base + base
        victim = rng.randrange(len(lines))
        line = bytearray(lines[victim])
        if len(line) > 11:
            at = 9 + 2 * rng.randrange((len(line) - 11) // 2)
            line[at:at + 2] = b"%02X" % ((int(line[at:at + 2], 16) + 1) & 0xFF)
        lines[victim] = bytes(line)
        if rng.random() < 0.5:
            lines.insert(rng.randrange(len(lines)), record(rng.randrange(size), [rng.randrange(256)]))
    elif kind == "toosmall":
        lines = image_records(rng, rng.randrange(1, size + 1), per_line)
        lines.insert(rng.randrange(len(lines) + 1), record(rng.randrange(size, 0x10000), [1, 2]))
    elif kind == "long":
        lines = image_records(rng, rng.randrange(1, min(size, 2048) + 1), per_line)
        lines.insert(rng.randrange(len(lines) + 1), long_line(rng))
    elif kind == "cronly":
        lines = image_records(rng, rng.randrange(1, size + 1), per_line)
        eol = "cr"
    elif kind == "types":
        lines = [record(0, [0, 0], 4), record(0, [0x10, 0], 2), record(0, [0, 0, 0x38, 0], 3)]
        lines += image_records(rng, rng.randrange(1, size + 1), per_line)
        lines.insert(rng.randrange(len(lines)), b":00000001FF")
    elif kind == "tiny":
        lines = [rng.choice([b"", b":", b":00000001FF", b"00", b"       00", b"1234567001", b":0000000",
                             b":00000000", b"X0100100041AE", b":0100000041 E", b":0100000041 BEEF",
                             b":01000000 ", b"\t", b":10000000" + b" " * 9, b":02FFFF00AABB9B"])
                 for _ in range(rng.randrange(0, 6))]
    elif kind == "big":
        base = image_records(rng, size, rng.choice([16, 32]))
        reps = max(1, (rng.randrange(300_000, 1_600_000)) // max(1, sum(len(l) + 2 for l in base)))
        lines = base * reps
    elif kind == "edge":
        data = bytearray()
        choice = rng.randrange(5)
        if choice == 0:
            data = b"\n" * rng.randrange(0, 300000)
        elif choice == 1:
            data = bytes(rng.choice(b" \t\r\n") for _ in range(rng.randrange(0, 200000)))
        elif choice == 2:
            data = b"\r" * rng.randrange(0, 200000) + join(rng, image_records(rng, 64, 16), "lf")
        elif choice == 3:
            data = join(rng, image_records(rng, 64, 16), "crlf") + b" " * rng.randrange(60000, 200000) + b"\n"
        else:
            data = b"".join(rng.choice([b"\n", b" \n", b"\r\n", b"\t\t\n", b"   \r \n"]) for _ in range(50000))
            data += join(rng, image_records(rng, min(size, 512), 16), "crlf")
        return bytes(data), SIZES[size_index]
    if rng.random() < 0.3:
        lines.append(b":00000001FF")
    data = join(rng, lines, eol)
    if kind == "lonecr":
        data = damage(rng, data, ["cr"])
    elif kind == "ctrlz":
        data = damage(rng, data, ["ctrlz"])
    elif kind == "blanks":
        data = damage(rng, data, ["blank", "blank", "lf"])
    elif kind == "damage":
        data = damage(rng, data, ["char", "cr", "blank", "drop", "byte", "lf", "ctrlz"])
    if rng.random() < 0.15:
        # NUL bytes: where the first problem is decides the outcome
        data = bytearray(data)
        for _ in range(rng.randrange(1, 3)):
            data[rng.randrange(len(data) + 1):0] = b""
            at = rng.randrange(len(data) + 1)
            data[at:at] = b"\0" * rng.randrange(1, 3)
    if rng.random() < 0.05 and data and data[-1:] == b"\n":
        data = data[:-1]
    return bytes(data), SIZES[size_index]


def srec_record(rtype, addr, data):
    width = {"0": 2, "1": 2, "2": 3, "3": 4, "5": 2, "6": 3, "7": 4, "8": 3, "9": 2}[rtype]
    body = bytes([width + len(data) + 1]) + addr.to_bytes(width, "big") + bytes(data)
    return ("S" + rtype).encode() + (body + bytes([~sum(body) & 0xFF])).hex().upper().encode()


def make_srec(rng, size):
    """S-records of a random image: a header, data of one address width, a
    count and an end record at times, the line ends and damage of make()."""
    rtype = rng.choice("1123")
    per_line = rng.choice([1, 8, 16, 32, 64])
    lines = [srec_record("0", 0, b"romwright")] if rng.random() < 0.5 else []
    a, end, data_lines = 0, rng.randrange(1, size + 1), 0
    while a < end:
        n = min(per_line, end - a)
        if rng.random() < 0.9:
            lines.append(srec_record(rtype, a, [rng.randrange(256) for _ in range(n)]))
            data_lines += 1
        a += n
    if rng.random() < 0.3:
        lines.append(srec_record("5", data_lines & 0xFFFF, b""))
    if rng.random() < 0.7:
        lines.append(srec_record(str(10 - int(rtype)), 0, b""))
    if rng.random() < 0.1:
        lines = lines + lines[1:3]
    data = join(rng, lines, rng.choice(["lf", "crlf", "mixed"]))
    if rng.random() < 0.3:
        data = damage(rng, data, ["char", "cr", "blank", "drop", "byte", "lf"])
    if rng.random() < 0.05:
        data = bytearray(data)
        data[rng.randrange(len(data) + 1):0] = b"\0"
    return bytes(data)


def options(rng, size):
    """A run's options besides --size, and the input they ask for: None for
    the Intel HEX one of make(), else the bytes of an S-record or binary
    input."""
    if rng.random() < 0.1:
        return [], None
    opts = []
    fmt = rng.choice(["vhdl", "vhdl", "verilog", "mem", "mif", "coe"])
    opts += ["--format", fmt]
    if fmt in ("vhdl", "verilog"):
        opts += ["--style", rng.choice(["case", "sync"])]
        if rng.random() < 0.1:
            opts += ["--entity", rng.choice(["rom_x", "Boot1", "a_b"])]
    opts += ["--width", rng.choice(["8", "16", "32", "64"])]
    if rng.random() < 0.5:
        opts += ["--endian", rng.choice(["little", "big"])]
    if rng.random() < 0.3:
        opts += ["--fill", rng.choice(["0xFF", "0x5A", "7"])]
    if rng.random() < 0.1:
        opts += ["--base", rng.choice(["0x10", "0x100", "4096"])]
    which = rng.random()
    if which < 0.15:
        return opts + ["--input", "srec"] + (["--strict"] if rng.random() < 0.2 else []), make_srec(rng, size)
    if which < 0.25:
        data = bytes(rng.randrange(256) for _ in range(rng.randrange(0, size + 1)))
        if rng.random() < 0.3:
            opts += ["--load", rng.choice(["0", "0x10", "0x100"])]
        return opts + ["--input", "binary"], data
    if rng.random() < 0.3:
        opts.append("--extended")
    if rng.random() < 0.15:
        opts.append("--strict")
    return opts, None


def main():
    args = [a for a in sys.argv[1:] if a != "--options"]
    with_options = len(args) < len(sys.argv) - 1
    out = args[0]
    count = int(args[1]) if len(args) > 1 else 3000
    seed = int(args[2]) if len(args) > 2 else 12
    rng = random.Random(seed)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "sizes.txt"), "w") as sizes:
        for i in range(count):
            data, size = make(rng, i)
            opts = []
            if with_options:
                opts, other = options(rng, 128 << SIZES.index(size))
                data = data if other is None else other
                if rng.random() < 0.1:
                    size = "auto"
            name = "%05d.hex" % i
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
            sizes.write(" ".join([name, size] + opts) + "\n")


if __name__ == "__main__":
    main()
