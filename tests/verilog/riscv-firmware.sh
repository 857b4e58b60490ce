#!/usr/bin/env bash
# A 32-bit RISC-V firmware as an FPGA designer brings one: built by the cross
# toolchain and linked at 0x80000000, turned by objcopy into S-records, Intel
# HEX and binary, each made, as the ELF itself is, into the same 64 KiB
# Verilog ROM of 32-bit words.
# Icarus reads every word back against objcopy's binary; Yosys maps the ROM
# to iCE40 block RAM.
#   riscv-firmware.sh ROMWRIGHT_CLI    (exit 77: a tool is missing)
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/script-tools.sh"
need_tools "apt-get install gcc-riscv64-unknown-elf iverilog yosys" riscv64-unknown-elf-gcc riscv64-unknown-elf-objcopy iverilog vvp yosys
make_work
cd "$work"
fail() { echo "firmware: $*" >&2; exit 1; }

riscv64-unknown-elf-gcc -march=rv32im -mabi=ilp32 -Os -nostdlib -nostartfiles -ffreestanding \
  -Wl,--no-warn-rwx-segments -T "$here/firmware/firmware.ld" -o fw.elf "$here/firmware/firmware.c"
riscv64-unknown-elf-objcopy -O srec fw.elf fw.srec
riscv64-unknown-elf-objcopy -O ihex fw.elf fw.hex
riscv64-unknown-elf-objcopy -O binary fw.elf fw.bin

shape=(--size 64k --width 32 --format verilog --style sync --entity fwrom)
mkdir hex srec bin elf
"$cli" --input ihex --extended --base 0x80000000 "${shape[@]}" fw.hex hex/fwrom.v >/dev/null
"$cli" --input srec --base 0x80000000 "${shape[@]}" fw.srec srec/fwrom.v >/dev/null
"$cli" --input binary --load 0x80000000 --base 0x80000000 "${shape[@]}" fw.bin bin/fwrom.v >/dev/null
"$cli" --input elf --base 0x80000000 "${shape[@]}" fw.elf elf/fwrom.v >/dev/null
for input in srec bin elf; do
  for file in fwrom.v fwrom.mem; do
    cmp -s "hex/$file" "$input/$file" || fail "$input/$file differs from the HEX input's"
  done
done

# A bootloader and a table beside the application, from three files in three
# formats, as srec_cat merges them (from its HEX of the ELF; zero fill, as
# the ELF's padding is); an address two files give two values names both.
srec_cat -generate 0x8000F000 0x8000F100 -repeat-string boot -o boot.hex -intel
srec_cat -generate 0x8000E000 0x8000E040 -constant 0x5A -o table.srec -motorola 2>/dev/null
"$cli" --extended --base 0x80000000 --size 64k --format bin fw.elf boot.hex table.srec merged.bin >/dev/null
srec_cat fw.hex -intel -offset -0x80000000 boot.hex -intel -offset -0x80000000 \
  table.srec -motorola -offset -0x80000000 -o both.hex -intel
srec_cat both.hex -intel -fill 0 0 65536 -o want.bin -binary
cmp -s merged.bin want.bin || fail "the merged ROM differs from srec_cat's merge"
srec_cat -generate 0x8000F010 0x8000F011 -constant 0 -o clash.srec -motorola 2>/dev/null
if "$cli" --extended --base 0x80000000 --size 64k --format bin fw.elf boot.hex clash.srec x.bin 2>clash.log; then
  fail "two values for one address were taken"
fi
grep -q '^romwright-cli: clash.srec:2: .* (boot.hex:2) and 0$' clash.log || fail "the conflict: $(cat clash.log)"

# The words as the CPU fetches them: little-endian 32-bit words of the
# binary, zero past its end.
cp fw.bin padded.bin
truncate -s 65536 padded.bin
od -An -v -tx4 -w4 padded.bin | tr -d ' ' >expected.mem
[ "$(wc -l <expected.mem)" -eq 16384 ] || fail "expected.mem has $(wc -l <expected.mem) words"

cat >tb.v <<'TB'
module tb;
    reg Clk = 0;
    reg [15:0] Addr = 0;
    reg ReadEnable = 1;
    wire [31:0] DataOut;
    reg [31:0] expected [0:16383];
    integer k, bad = 0;
    fwrom rom (.Clk(Clk), .Addr(Addr), .ReadEnable(ReadEnable), .DataOut(DataOut));
    initial begin
        $readmemh("expected.mem", expected);
        for (k = 0; k < 16384; k = k + 1) begin
            Addr = k;
            #1 Clk = 1;
            #1 Clk = 0;
            if (DataOut !== expected[k]) begin
                if (bad < 5) $display("word %0d: %h, expected %h", k, DataOut, expected[k]);
                bad = bad + 1;
            end
        end
        $display("%0d bad words", bad);
        $finish;
    end
endmodule
TB
cp hex/fwrom.mem .
iverilog -g2001 -o tb.vvp tb.v hex/fwrom.v
vvp -n tb.vvp >sim.log
grep -qx '0 bad words' sim.log || fail "simulation: $(cat sim.log)"

yosys -q -l synth.log -p "read_verilog hex/fwrom.v; synth_ice40 -top fwrom; stat" >/dev/null
cells="$(sed -n 's/^ *SB_RAM40_4K *\([0-9]*\)$/\1/p' synth.log | tail -n 1)"
[ "$cells" = 128 ] || fail "synth_ice40 used ${cells:-no} SB_RAM40_4K cells: $(tail -n 30 synth.log)"
echo "firmware: $(stat -c %s fw.bin) bytes of code and data, one ROM from four inputs, 16384 words read back, 128 SB_RAM40_4K"
