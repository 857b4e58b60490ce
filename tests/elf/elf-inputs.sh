#!/usr/bin/env bash
# ELF files from real cross toolchains, each made into a ROM by --input elf
# and checked against objcopy's Intel HEX of it (check_elf_rom.py): the
# committed fixtures (ELF64 little-endian, ELF32 and ELF64 big-endian; see
# fixtures/README.md), and the RISC-V firmware (ELF32 little-endian) built
# here when its toolchain is installed.
#   elf-inputs.sh ROMWRIGHT_CLI    (exit 77: a tool is missing)
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/script-tools.sh"
need_tools "apt-get install srecord binutils python3" srec_cat readelf python3
make_work
check() { # elf hex base [--gap]
  local elf=$1 hex=$2 base=$3
  shift 3
  "$cli" --input elf --base "$base" --size 2k --fill 0xE5 --format mem "$elf" "$work/rom.mem" >/dev/null
  python3 "$here/check_elf_rom.py" "$elf" "$hex" "$work/rom.mem" "$base" 0xE5 "$@" || { echo "in $elf" >&2; exit 1; }
}
check "$here/fixtures/elf64le.elf" "$here/fixtures/elf64le.hex" 0x10000 --gap
check "$here/fixtures/elf32be.elf" "$here/fixtures/elf32be.hex" 0xBFC00000 --gap
check "$here/fixtures/elf64be.elf" "$here/fixtures/elf64be.hex" 0xBFC00000 --gap

if command -v riscv64-unknown-elf-gcc >/dev/null; then
  cd "$work"
  sed -e 's/ROM_ORIGIN/0x80000000/' -e 's/RAM_ORIGIN/0x80010000/' "$here/fixtures/firmware.ld.in" >fw.ld
  riscv64-unknown-elf-gcc -march=rv32im -mabi=ilp32 -Os -nostdlib -nostartfiles -ffreestanding \
    -Wl,--no-warn-rwx-segments -T fw.ld -o fw.elf "$here/fixtures/firmware.c"
  riscv64-unknown-elf-objcopy -O ihex fw.elf fw.hex
  check fw.elf fw.hex 0x80000000 --gap
elif [ "${ROMWRIGHT_REQUIRE_TOOLS:-}" = 1 ]; then
  echo "riscv64-unknown-elf-gcc not found (apt-get install gcc-riscv64-unknown-elf)" >&2
  exit 1
fi
