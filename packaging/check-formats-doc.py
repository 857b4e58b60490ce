#!/usr/bin/env python3
"""Keeps docs/formats.md true: runs each romwright-cli command it shows, in a
folder of its own holding the input, compares every file sample after it
(a block whose info string names the file) with the file written, and
analyses each instantiation (a block marked "instance") with the ROM the
command before it wrote: VHDL with GHDL, Verilog with Icarus Verilog.
Usage: check-formats-doc.py ROMWRIGHT_CLI GHDL IVERILOG FORMATS_MD
Exit status 77 (skipped) when GHDL or Icarus Verilog is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

cli, ghdl, iverilog, doc = sys.argv[1:5]
cli = os.path.abspath(cli)
if not shutil.which(ghdl) or not shutil.which(iverilog):
    print("SKIPPED: needs ghdl and iverilog")
    sys.exit(77)

blocks = re.findall(r"^```([^\n]*)\n(.*?)^```$", open(doc, encoding="utf-8").read(), re.M | re.S)
problems = []
inputs = {}
folder = None
checked = 0


def run(args, cwd):
    result = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        problems.append(f"{' '.join(args)}: exit {result.returncode}\n{result.stdout}{result.stderr}")
    return result.returncode == 0


with tempfile.TemporaryDirectory() as work:
    for info, text in blocks:
        words = info.split()
        if words == ["sh"] and text.startswith("romwright-cli "):
            # Each command in a fresh folder: the samples after it are its files.
            folder = tempfile.mkdtemp(dir=work)
            for name, content in inputs.items():
                with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                    f.write(content)
            run([cli] + text.split()[1:], folder)
        elif len(words) == 2 and words[1] == "instance":
            if folder is None:
                problems.append("an instance before any command")
                continue
            if words[0] == "vhdl":
                with open(os.path.join(folder, "top.vhd"), "w", encoding="utf-8") as f:
                    f.write(text)
                if run([ghdl, "-a", "--std=08", "rom.vhd", "top.vhd"], folder):
                    run([ghdl, "-e", "--std=08", "top"], folder)
            else:
                with open(os.path.join(folder, "top.v"), "w", encoding="utf-8") as f:
                    f.write(text)
                run([iverilog, "-g2001", "-Wall", "-s", "top", "-o", "top.vvp", "rom.v", "top.v"], folder)
            checked += 1
        elif len(words) == 2:
            name = words[1]
            if folder is None:
                inputs[name] = text  # the input, before the first command
                continue
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                problems.append(f"{name}: not written by the command before it")
                continue
            written = open(path, "rb").read().decode("utf-8")
            # VHDL lines end in CR LF, the others in LF; the page shows both alike.
            if written.replace("\r\n", "\n") != text:
                problems.append(f"{name}: the sample differs from what romwright-cli writes:\n{written}")
            checked += 1

if checked == 0:
    problems.append("no sample found")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
