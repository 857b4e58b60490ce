#pragma once
// One conversion run: from an input path, an output path and the run's
// options to one outcome, with the text the user is shown. The window runs
// it with a memory size and nothing else; a build flow adds the rest.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace romwright {

enum class TRunOutcome {
    Written,       // output written; Text is the result line
    TooSmall,      // nothing written; Text is the result line
    BadEntityName, // nothing written; Text is the result line
    MissingInput,  // nothing done; Text is the message box text
    Error,         // nothing written; Text is the error report's text
};

struct TRunResult {
    TRunOutcome Outcome = TRunOutcome::Error;
    std::string Text;
    // Error only, for a caller that names the place itself ("FILE:LINE: "):
    // the problem is in the input (what it holds, or its opening or
    // reading); Line is the input's line it is in, 1 for the first, 0 where
    // no line applies (binary input, an input that cannot be read); Problem
    // is Text without the strict reading's "line N: ".
    bool InInput = false;
    std::uint64_t Line = 0;
    std::string Problem = {};
    // What the reading doubts, whatever the outcome, each a sentence
    // without the input's name.
    std::vector<std::string> Warnings = {};
    // Which input each warning, and an Error's problem, is of: 0 for the
    // first, k for MoreInputs[k - 1].
    std::vector<std::size_t> WarningInputs = {};
    std::size_t Input = 0;
    // Where a run that failed over addresses (an address below the base,
    // one given two values, data past the size) may have gone wrong:
    // PassedOver, what the reading of input PassedOverInput passed over
    // that would have moved its data ("extended linear address records
    // (04)"), empty for nothing; LowestData (too small, or every byte left
    // out by a crop), the input address of the lowest data byte where no
    // byte falls in the ROM.
    std::string PassedOver = {};
    std::size_t PassedOverInput = 0;
    std::optional<std::uint32_t> LowestData = {};
    // Where the input (Input) gave no data, or was no text, as the format it
    // was read in: the input format its first bytes suggest ("binary",
    // "ihex", "srec", "elf"), empty for none.
    std::string InputLooksLike = {};
};

// An input read after the first into the same ROM, in the same way.
struct TMoreInput {
    std::string Path; // names standard input in messages
    bool StandardInput = false;
};

struct TConversionOptions {
    int MemorySizeIndex = 0;      // into MemorySizes; below 0 counts as 0, above 8 as 8
    std::uint32_t MemoryBytes = 0; // instead of the index: 1 word to LargestMemoryBytes
    bool AutoSize = false;         // the size AutoMemoryBytes gives for the data
    // The ROM's words: WordBits of 8, 16, 32 or 64 bits; of a word's bytes
    // the one at the lowest address is the least significant, or with
    // BigEndian the most.
    int WordBits = 8;
    bool BigEndian = false;
    // Which writer writes the output: a format and its style, as the list of
    // writers names them.
    std::string Format = "vhdl";
    std::string Style = "case";
    std::string InputFormat = "ihex";
    // An input that begins as an ELF (7F 45 4C 46) or S-records ('S' and a
    // digit) do is read as one; any other as InputFormat says.
    bool DetectInput = false;
    std::uint32_t Load = 0; // binary input: the input address of its first byte
    std::uint32_t Base = 0;  // the input address that is ROM address 0
    bool Extended = false;   // honour extended segment and linear address records
    int Fill = 0;            // 0 to 255: the value where the input has none
    // An image format that names its addresses (ihex, srec) leaves out its
    // records of nothing but the fill byte; the others write every address.
    bool SkipFill = false;
    bool Strict = false;     // every line a well-formed record, else "line N: ..."
    // A field the lenient reading finds no number told as the strict reading
    // tells it ("'G' at position 3 is not a hexadecimal digit"), not as
    // "''$0G'' is not a valid integer value". The window keeps its text.
    bool DigitsByPosition = false;
    // An input that gives no data byte stops the run (an Error in the input,
    // its Problem what the reader looked for), rather than a ROM of fill.
    bool RefuseEmpty = false;
    // Addresses past 0xFFFF in the result line and messages also in
    // hexadecimal: "70000 (0x11170)". The window keeps its texts.
    bool HexAddresses = false;
    // Bytes outside the ROM (below the base, or past its size) are left out,
    // not refused, and the result line counts them: one image cut into parts.
    bool Crop = false;
    std::optional<std::string> EntityName; // instead of the output file's name
    // The ROM holds pseudo-random words of this seed instead of the input's
    // (for a bitstream whose ROM is patched later). The input is still read
    // and checked: its errors stop the run, and its data chooses an
    // automatic size, as without.
    std::optional<std::uint64_t> Placeholder;
    // An output whose bytes would not change is left alone, so its
    // modification time stays and make or ninja rebuild nothing that depends
    // on it; the result is Written all the same. The window always writes.
    bool KeepUnchangedOutput = false;
    // Standard input instead of the file at the input path, which then only
    // names it in messages; the output-is-input test then does not apply.
    bool ReadStandardInput = false;
    // Standard output instead of the file at the output path, byte for byte:
    // no temporary file, no unchanged-output test, and the design's name
    // from EntityName (else the output path's, as ever). A writer that
    // writes a second file beside its output cannot.
    bool WriteStandardOutput = false;
    // Several outputs instead of one, 0 for none: Lanes (2, 4 or 8, at most
    // the word's bytes) splits every word, lane 0 its least significant
    // bits; Banks splits the depth, each bank addressed from 0. A part's
    // path is OutputPath with "{bank}" and "{lane}" given its numbers, else
    // with "_<bank>" and then "_<lane>" before the extension (PartPath).
    int Lanes = 0;
    int Banks = 0;
    // Read after the input, each into the same ROM (a bootloader and an
    // application): an address two inputs give two values stops the run,
    // naming both places. Standard input at most once among them all.
    std::vector<TMoreInput> MoreInputs = {};
};

// The path of the part of bank and lane (each -1 where the run has none)
// of a run writing to outputPath.
std::string PartPath(const std::string& outputPath, int bank, int lane);

// Runs one conversion. Never throws for anything the input, the paths or the
// file system can do.
TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                         const TConversionOptions& options);

// The window's run: a memory size and nothing else.
TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath, int memorySizeIndex);

// The formats a run reads and writes, by the names options give them: an
// output format with its styles ("" for one without), in the order listed.
struct TFormatName {
    std::string Format;
    std::string Style;
    bool SecondFile = false;  // writes a second file beside its output
    bool NamesDesign = false; // a design unit with a name, not a memory file
    bool SkipsFill = false;   // may leave out runs of the fill byte (SkipFill)
    std::string Extensions = {}; // those that choose it without --format: ".vhd .vhdl"
    bool WritesBytes = false;    // bytes in address order: no byte order but a lane's
};
std::vector<TFormatName> OutputFormats();
std::vector<std::string> InputFormats();
// Whether an input format's bytes start at a load address, having none of
// their own (binary), where the others' records carry theirs.
bool InputTakesLoadAddress(std::string_view format);

// What keeps name from being the design's name in format and style, as the
// command line says it ("Entity name "out" is a reserved word in VHDL"), or
// an empty text when it will do, the format names no design or the format
// and style are unknown.
std::string EntityNameProblem(const std::string& format, const std::string& style, const std::string& name);

// The output format the extension of path's file name chooses (".v" gives
// "verilog"), ASCII case aside; empty for an extension no format claims.
std::string FormatOfPath(const std::string& path);

// The command line's design name for an output at path: its file name less
// an extension some format claims ("rom.vhdl" gives "rom"), else the name
// the format's own rule gives (VHDL's less four characters). Empty for a
// format that names no design.
std::string DesignNameOfPath(const std::string& format, const std::string& style, const std::string& path);

// The VHDL design's name from the output's path: its final component less
// its last four characters.
std::string ExtractEntityName(const std::string& outputPath);

} // namespace romwright
