// A small iCE40 design around a Romwright ROM: 1,024 words of 32 bits read
// on the clock, every bit at a pin so that none is optimised away.
module top (
    input wire clk,
    input wire [9:0] addr,
    output wire [31:0] data
);
    fwrom rom (.Clk(clk), .Addr({6'b0, addr}), .ReadEnable(1'b1), .DataOut(data));
endmodule
