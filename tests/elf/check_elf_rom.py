#!/usr/bin/env python3
"""Checks a ROM made from an ELF against what the tools of the field say of
that ELF: objcopy's Intel HEX (read back by srec_cat), readelf's program and
section headers, and the ELF's own bytes.

  check_elf_rom.py ELF HEX ROM.mem BASE FILL [--gap]

ROM.mem is romwright-cli's --format mem output of 8-bit words. Every ROM
address where the HEX has data holds the HEX's byte; every other one holds
the file byte of the loadable segment over it (padding that belongs to no
section) or else FILL. The .data section's bytes sit at its load address,
which differs from its run address. With --gap some address must be such
padding, which objcopy's HEX leaves out.
"""
import re
import subprocess
import sys


def fail(text):
    sys.exit(f"check_elf_rom: {text}")


def main():
    args = [a for a in sys.argv[1:] if a != "--gap"]
    elf, hexfile, mem, base, fill = args[0], args[1], args[2], int(args[3], 0), int(args[4], 0)
    data = open(elf, "rb").read()
    rom = [int(line, 16) for line in open(mem) if line.strip()]

    hexed = {}
    vmem = subprocess.run(["srec_cat", hexfile, "-intel", "-offset", str(-base), "-o", "-", "-vmem", "8"],
                          check=True, capture_output=True, text=True).stdout
    at = 0
    for line in vmem.splitlines():
        for word in line.split():
            if word.startswith("@"):
                at = int(word[1:], 16)
            elif re.fullmatch(r"[0-9A-Fa-f]{2}", word):
                hexed[at] = int(word, 16)
                at += 1

    segments = []  # (rom address, file offset, file size)
    headers = subprocess.run(["readelf", "-lW", elf], check=True, capture_output=True, text=True).stdout
    for line in headers.splitlines():
        f = line.split()
        if f and f[0] == "LOAD":
            offset, paddr, filesz = int(f[1], 16), int(f[3], 16) & 0xFFFFFFFF, int(f[4], 16)
            if filesz:
                segments.append((paddr - base, offset, filesz))
    if not segments:
        fail(f"{elf} has no loadable segment")

    gaps = 0
    for address, value in enumerate(rom):
        if address in hexed:
            want = hexed[address]
        else:
            want = fill
            for start, offset, size in segments:
                if start <= address < start + size:
                    want = data[offset + address - start]
                    gaps += 1
        if value != want:
            fail(f"ROM address {address:#x} holds {value:#04x}, not {want:#04x}")
    if len(hexed) == 0 or max(hexed) >= len(rom):
        fail("the HEX's data does not lie in the ROM")
    if "--gap" in sys.argv and gaps == 0:
        fail("no segment byte outside objcopy's HEX: the padding is not checked")

    sections = subprocess.run(["readelf", "-SW", elf], check=True, capture_output=True, text=True).stdout
    m = re.search(r"\]\s+\.data\s+PROGBITS\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)", sections)
    if not m:
        fail(f"{elf} has no .data")
    vma, offset, size = (int(x, 16) for x in m.groups())
    for start, seg_offset, seg_size in segments:
        if seg_offset <= offset < seg_offset + seg_size:
            lma = start + offset - seg_offset
            if (lma + base) & 0xFFFFFFFF == vma & 0xFFFFFFFF:
                fail(".data's load address is its run address: the fixture proves nothing")
            if bytes(rom[lma:lma + size]) != data[offset:offset + size]:
                fail(f".data is not at its load address {lma + base:#x}")
            break
    else:
        fail(".data lies in no loadable segment")


main()
