// Verilog-2001, the VHDL writers' ports in a module. case: a combinational
// decode of the words that hold data and a tri-state output. sync: a
// registered read of an array the memory file (the twin) fills through
// $readmemh (its name a parameter, INIT_FILE), which synthesis reads far
// faster than an initial block of assignments and maps to block RAM. Lines end in LF, as Verilog tools
// expect on every system.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "output/page_writer.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

// Keywords of Verilog-2005 and SystemVerilog (IEEE 1800-2017): a module of
// such a name cannot be read by every tool a design goes through.
constexpr std::string_view Keywords[] = {
    "accept_on", "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert", "assign",
    "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break", "buf", "bufif0",
    "bufif1", "byte", "case", "casex", "casez", "cell", "chandle", "checker", "class", "clocking", "cmos",
    "config", "const", "constraint", "context", "continue", "cover", "covergroup", "coverpoint", "cross",
    "deassign", "default", "defparam", "design", "disable", "dist", "do", "edge", "else", "end", "endcase",
    "endchecker", "endclass", "endclocking", "endconfig", "endfunction", "endgenerate", "endgroup",
    "endinterface", "endmodule", "endpackage", "endprimitive", "endprogram", "endproperty", "endspecify",
    "endsequence", "endtable", "endtask", "enum", "event", "eventually", "expect", "export", "extends",
    "extern", "final", "first_match", "for", "force", "foreach", "forever", "fork", "forkjoin", "function",
    "generate", "genvar", "global", "highz0", "highz1", "if", "iff", "ifnone", "ignore_bins", "illegal_bins",
    "implements", "implies", "import", "incdir", "include", "initial", "inout", "input", "inside", "instance",
    "int", "integer", "interconnect", "interface", "intersect", "join", "join_any", "join_none", "large",
    "let", "liblist", "library", "local", "localparam", "logic", "longint", "macromodule", "matches",
    "medium", "modport", "module", "nand", "negedge", "nettype", "new", "nexttime", "nmos", "nor",
    "noshowcancelled", "not", "notif0", "notif1", "null", "or", "output", "package", "packed", "parameter",
    "pmos", "posedge", "primitive", "priority", "program", "property", "protected", "pull0", "pull1",
    "pulldown", "pullup", "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc", "randcase",
    "randsequence", "rcmos", "real", "realtime", "ref", "reg", "reject_on", "release", "repeat", "restrict",
    "return", "rnmos", "rpmos", "rtran", "rtranif0", "rtranif1", "s_always", "s_eventually", "s_nexttime",
    "s_until", "s_until_with", "scalared", "sequence", "shortint", "shortreal", "showcancelled", "signed",
    "small", "soft", "solve", "specify", "specparam", "static", "string", "strong", "strong0", "strong1",
    "struct", "super", "supply0", "supply1", "sync_accept_on", "sync_reject_on", "table", "tagged", "task",
    "this", "throughout", "time", "timeprecision", "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0",
    "tri1", "triand", "trior", "trireg", "type", "typedef", "union", "unique", "unique0", "unsigned", "until",
    "until_with", "untyped", "use", "uwire", "var", "vectored", "virtual", "void", "wait", "wait_order",
    "wand", "weak", "weak0", "weak1", "while", "wildcard", "wire", "with", "within", "wor", "xnor", "xor",
};

// Each style's ports, and the names it declares inside its module.
constexpr std::string_view CasePorts[] = {"Addr", "ReadEnable", "DataOut"};
constexpr std::string_view CaseInside[] = {"MemData"};
constexpr std::string_view SyncPorts[] = {"Clk", "Addr", "ReadEnable", "DataOut"};
constexpr std::string_view SyncInside[] = {"mem", "Word", "Stored"};

// Null for a simple identifier (no escaped one: those end in a blank that
// file names and scripts would lose) that is no keyword, port or name
// declared inside; else why not.
const char* ModuleNameProblem(std::string_view name, std::span<const std::string_view> ports,
                              std::span<const std::string_view> inside)
{
    if (name.empty()) return "is empty";
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    bool identifier = isLetter(name.front());
    for (const char c : name) identifier = identifier && (isLetter(c) || (c >= '0' && c <= '9') || c == '$');
    if (!identifier) return "is not a Verilog identifier: a letter or _ first, then letters, digits, _ and $";
    const auto in = [name](auto& names) { return std::find(std::begin(names), std::end(names), name) != std::end(names); };
    if (in(Keywords)) return "is a keyword of Verilog or SystemVerilog";
    if (in(ports)) return "is a port of the module";
    if (in(inside)) return "is a name declared inside the module";
    return nullptr;
}

const char* CaseNameProblem(std::string_view name) { return ModuleNameProblem(name, CasePorts, CaseInside); }
const char* SyncNameProblem(std::string_view name) { return ModuleNameProblem(name, SyncPorts, SyncInside); }

// The output file's name less its last extension: "rom.v" gives "rom".
std::string NameFromPath(const std::string& outputPath)
{
    const std::string name = FinalPathComponent(outputPath);
    return name.substr(0, name.rfind('.'));
}

// "<bits>'h<digits>": value in as many hexadecimal digits as bits take.
std::string HexLiteral(int bits, std::uint64_t value)
{
    std::string text = std::to_string(bits) + "'h";
    for (int d = (bits + 3) / 4 - 1; d >= 0; --d) text += HexDigits[(value >> (4 * d)) & 0xF];
    return text;
}

// "<W>'h<word>"
std::string WordLiteral(const TWriterSetup& setup, std::uint64_t word)
{
    return HexLiteral(setup.WordBits(), word);
}

// "Addr[<AddrSize-1>:0]": the bits that choose a word.
std::string WordAddress(const TWriterSetup& setup) { return "Addr[" + std::to_string(setup.AddrSize - 1) + ":0]"; }

// text as a Verilog string's contents: quotes and backslashes escaped, every
// byte outside printable ASCII in octal, so any file name survives.
std::string StringContents(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        } else {
            out += c;
        }
    }
    return out;
}

// The module's head up to its first declaration: the ports of the VHDL
// entity, Clk first when clocked, DataOut a reg when a process drives it.
std::string ModuleHead(const TWriterSetup& setup, bool clocked, bool dataOutReg, std::string_view parameters = {})
{
    std::string text = "module ";
    text += setup.EntityName;
    text += " ";
    text += parameters;
    text += "(\n";
    if (clocked) text += "    input wire Clk,\n";
    const bool unusedBits = setup.AddrSize < setup.AddrPortBits();
    if (unusedBits)
        text += "    // The bits from " + std::to_string(setup.AddrSize) +
                " up choose no word; the port keeps the VHDL entity's width.\n"
                "    // verilator lint_off UNUSED\n";
    text += "    input wire [" + std::to_string(setup.AddrPortBits() - 1) + ":0] Addr,\n";
    if (unusedBits) text += "    // verilator lint_on UNUSED\n";
    text += "    input wire ReadEnable,\n";
    text += std::string("    output ") + (dataOutReg ? "reg" : "wire") + " [" + std::to_string(setup.WordBits() - 1) +
            ":0] DataOut\n"
            ");\n"
            "\n";
    return text;
}

class TVerilogCaseWriter final : public TRomWriter {
public:
    TVerilogCaseWriter(const TRomImage& image, const TWriterSetup& setup)
        : image_(image), setup_(setup)
    {
        const std::string width = std::to_string(setup.WordBits() - 1);
        head_ = ModuleHead(setup, false, false);
        if (setup.AddrSize == 0) {
            // A single word: there is no address to decode, and an
            // always @(*) that reads nothing would never run.
            head_ += "    wire [" + width + ":0] MemData = " + WordLiteral(setup, WordAt(image, 0, setup)) + ";\n";
        } else {
            head_ += "    reg [" + width + ":0] MemData;\n"
                     "\n"
                     "    always @(*) begin\n"
                     "        case (" + WordAddress(setup) + ")\n";
            tail_ = "        default: MemData = " + WordLiteral(setup, FillWord(setup)) + ";\n"
                    "        endcase\n"
                    "    end\n";
        }
        tail_ += "\n"
                 "    assign DataOut = ReadEnable ? MemData : {" + std::to_string(setup.WordBits()) + "{1'bz}};\n"
                 "\n"
                 "endmodule\n";

        // "        <A>'h<address>: MemData = <W>'h<word>;\n"
        const std::string address = HexLiteral(setup.AddrSize, 0);
        line_ = "        " + address + ": MemData = " + WordLiteral(setup, 0) + ";\n";
        addressAt_ = 8 + address.size() - static_cast<std::size_t>((setup.AddrSize + 3) / 4);
        wordAt_ = line_.size() - 2 - 2 * static_cast<std::size_t>(setup.WordBytes);
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        out.Put(head_);
        if (out.Enough()) return;
        // A single word is no case item: it stands in the head.
        if (setup_.AddrSize > 0) {
            TAddressedLine line(line_, addressAt_, (setup_.AddrSize + 3) / 4, wordAt_);
            const TPutAddressedLines put = AddressedLinesFor(setup_);
            const bool whole =
                ForEachHeldStretch(image_, setup_, [&](std::uint64_t first, const unsigned char* values, unsigned count) {
                    char* const text = out.Start(line.Reach(count));
                    return out.Take(text, (line.*put)(text, values, first, count));
                });
            if (!whole) return;
        }
        out.Put(tail_);
        out.Finish();
    }

private:
    const TRomImage& image_;
    TWriterSetup setup_;
    std::string head_;
    std::string tail_;
    std::string line_;            // a case item, address and word zero
    std::size_t addressAt_ = 0;   // where the item's address digits start
    std::size_t wordAt_ = 0;      // and its word's
};

class TVerilogSyncWriter final : public TRomWriter {
public:
    explicit TVerilogSyncWriter(const TWriterSetup& setup)
    {
        const bool everyAddress = setup.Depth == std::uint64_t{1} << setup.AddrSize;
        const std::string width = std::to_string(setup.WordBits() - 1);
        const std::string address = setup.AddrSize == 0 ? std::string("0") : WordAddress(setup);
        // The twin by its bare name is the default; an instance, iverilog's
        // -P or yosys's chparam points the module at another file.
        text_ = ModuleHead(setup, true, everyAddress,
                           "#(\n    parameter INIT_FILE = \"" + StringContents(setup.TwinName) + "\"\n) ");
        text_ += "    reg [" + width + ":0] mem [0:" + std::to_string(setup.Depth - 1) + "];\n";
        if (!everyAddress) text_ += "    reg [" + width + ":0] Word;\n    reg Stored;\n";
        text_ += "\n"
                 "    // A relative name is read from the folder the simulator or synthesis\n"
                 "    // tool runs in.\n"
                 "    initial $readmemh(INIT_FILE, mem);\n"
                 "\n";
        if (everyAddress) {
            text_ += "    always @(posedge Clk)\n"
                     "        if (ReadEnable) DataOut <= mem[" + address + "];\n";
        } else {
            // The file holds Depth words: an address past them would read
            // x; it reads the fill, and the array stays one block RAM can
            // hold.
            text_ += "    // The memory file holds " + std::to_string(setup.Depth) +
                     " words; the addresses past them read the fill.\n"
                     "    always @(posedge Clk)\n"
                     "        if (ReadEnable) begin\n"
                     "            Word <= mem[" + address + "];\n"
                     "            Stored <= " + address + " < " + HexLiteral(setup.AddrSize, setup.Depth) + ";\n"
                     "        end\n"
                     "\n"
                     "    assign DataOut = Stored ? Word : " + WordLiteral(setup, FillWord(setup)) + ";\n";
        }
        text_ += "\n"
                 "endmodule\n";
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        out.Put(text_);
        out.Finish();
    }

private:
    std::string text_;
};

std::unique_ptr<TRomWriter> MakeCase(const TRomImage& image, const TWriterSetup& setup)
{
    return std::make_unique<TVerilogCaseWriter>(image, setup);
}

std::unique_ptr<TRomWriter> MakeSync(const TRomImage&, const TWriterSetup& setup)
{
    return std::make_unique<TVerilogSyncWriter>(setup);
}

constexpr TNamingRule CaseNaming{CaseNameProblem, NameFromPath, "Module", "Verilog"};
constexpr TNamingRule SyncNaming{SyncNameProblem, NameFromPath, "Module", "Verilog"};

} // namespace

extern const TWriterEntry MemWriter;

extern const TWriterEntry VerilogCaseWriter{"verilog", "case", MakeCase, ".v .sv", &CaseNaming};
extern const TWriterEntry VerilogSyncWriter{"verilog", "sync", MakeSync, nullptr, &SyncNaming, &MemWriter, ".mem"};

} // namespace romwright
