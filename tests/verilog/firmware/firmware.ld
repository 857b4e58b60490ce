MEMORY { ROM (rx) : ORIGIN = 0x80000000, LENGTH = 64K }
SECTIONS {
  .text : { *(.text*) } > ROM
  .rodata : { *(.rodata*) *(.srodata*) } > ROM
  .data : { *(.data*) *(.sdata*) } > ROM
}
