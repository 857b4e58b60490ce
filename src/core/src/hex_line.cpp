#include "romwright/hex_line.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "romwright/errors.hpp"

namespace romwright {

namespace {

constexpr unsigned char NotHex = 0xFF;

struct THexTable {
    std::array<unsigned char, 256> value{};
    constexpr THexTable()
    {
        for (auto& v : value) v = NotHex;
        for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<unsigned char>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<unsigned char>(c - 'A' + 10);
        for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<unsigned char>(c - 'a' + 10);
    }
};
constexpr THexTable Hex;

inline unsigned HexOf(char c) { return Hex.value[static_cast<unsigned char>(c)]; }

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void ThrowNotAnInteger(std::string_view field)
{
    std::string text = "''$";
    text += field;
    text += "'' is not a valid integer value";
    throw ERomwrightError(text);
}

std::string_view WithoutTrailingBlanks(std::string_view line)
{
    std::size_t n = line.size();
    while (n > 0 && IsBlank(line[n - 1])) --n;
    return line.substr(0, n);
}

// Positions (1-based) 8 and 9 hold "00".
inline bool IsDataRecord(std::string_view line)
{
    return line.size() >= 9 && line[7] == '0' && line[8] == '0';
}

} // namespace

THexDecoder::THexDecoder(TVhdlLines& lines, int memorySizeBytes)
    : lines_(lines), memorySizeBytes_(std::max(memorySizeBytes, 0)),
      valueAt_(static_cast<std::size_t>(memorySizeBytes_), -1)
{
}

void THexDecoder::DecodeAddress(const char* field)
{
    unsigned addr = 0;
    for (int k = 0; k < 4; ++k) {
        const unsigned d = HexOf(field[k]);
        if (d == NotHex) ThrowNotAnInteger(std::string_view(field, 4));
        addr = addr << 4 | d;
    }
    CurrentAddr = addr;
}

void THexDecoder::Emit(std::int64_t addr, unsigned value)
{
    if (addr > MaxAddr) MaxAddr = addr;
    if (addr >= memorySizeBytes_) return; // too small anyway; keeping it would cost memory
    std::int16_t& cell = valueAt_[static_cast<std::size_t>(addr)];
    if (cell < 0) {
        cell = static_cast<std::int16_t>(value);
        lines_.AddBranch(addr, value);
    } else if (static_cast<unsigned>(cell) != value) {
        // Two choices of one value make the case statement illegal VHDL.
        throw ERomwrightError("Address " + std::to_string(addr) + " has two values: " +
                              std::to_string(cell) + " and " + std::to_string(value));
    }
}

void THexDecoder::DecodePairs(const char* p, std::size_t pairs)
{
    for (std::size_t k = 0; k < pairs; ++k, p += 2) {
        const unsigned hi = HexOf(p[0]);
        const unsigned lo = HexOf(p[1]);
        if ((hi | lo) > 15) ThrowNotAnInteger(std::string_view(p, 2));
        Emit(CurrentAddr, hi << 4 | lo);
        ++CurrentAddr;
    }
}

int THexDecoder::ParseHexLine(std::string_view line)
{
    line = WithoutTrailingBlanks(line);
    if (!IsDataRecord(line)) return -1;
    DecodeAddress(line.data() + 3);
    // Pairs start at position 10 and end before the two checksum characters.
    if (line.size() > 11) DecodePairs(line.data() + 9, (line.size() - 11) / 2);
    return 0;
}

void THexDecoder::BeginLine()
{
    phase_ = TPhase::Header;
    tail_.clear();
    base_ = 1;
    heldBlanks_ = 0;
}

// Everything up to position lastKnown belongs to the record, so every pair
// that has two more characters before lastKnown is data, not checksum.
void THexDecoder::ProcessTail(std::int64_t lastKnown)
{
    if (phase_ == TPhase::Header) {
        if (lastKnown < 9) return;
        const std::string_view head(tail_.data(), std::min<std::size_t>(tail_.size(), 9));
        if (!IsDataRecord(head)) {
            phase_ = TPhase::Skip;
            tail_.clear();
            return;
        }
        DecodeAddress(tail_.data() + 3);
        phase_ = TPhase::Data;
        tail_.erase(0, 9);
        base_ = 10;
    }
    if (phase_ == TPhase::Data && lastKnown - 3 >= base_) {
        const auto certain = static_cast<std::size_t>((lastKnown - 3 - base_) / 2 + 1);
        const std::size_t pairs = std::min(certain, tail_.size() / 2);
        DecodePairs(tail_.data(), pairs);
        tail_.erase(0, pairs * 2);
        base_ += static_cast<std::int64_t>(pairs * 2);
    }
}

void THexDecoder::FeedLine(std::string_view piece)
{
    if (phase_ == TPhase::Skip || piece.empty()) return;
    if (heldBlanks_ > 0 && piece.find_first_not_of(" \t") != std::string_view::npos) {
        // The held run of blanks lies inside the record after all. Its first
        // characters already make the line no data record or a bad field, so
        // the dropped rest of the run never has to be seen.
        ProcessTail(INT64_MAX);
        if (phase_ != TPhase::Skip) ThrowNotAnInteger(std::string_view(tail_).substr(0, 2));
        return;
    }
    tail_.append(piece);
    if (tail_.size() < LongLineChunk) return;

    const auto last = tail_.find_last_not_of(" \t");
    ProcessTail(last == std::string::npos ? 0 : base_ + static_cast<std::int64_t>(last));
    if (phase_ == TPhase::Skip) return;
    // Left now: the last few characters of the record and a run of blanks
    // that may still turn out to be trailing; keep only the head of the run.
    constexpr std::size_t BlankHead = 12;
    const auto lastNow = tail_.find_last_not_of(" \t");
    const std::size_t keep = (lastNow == std::string::npos ? 0 : lastNow + 1) + BlankHead;
    if (tail_.size() > keep) {
        heldBlanks_ += tail_.size() - keep;
        tail_.resize(keep);
    }
}

int THexDecoder::EndLine()
{
    if (phase_ == TPhase::Skip) return -1;
    const auto last = tail_.find_last_not_of(" \t");
    if (last == std::string::npos && phase_ == TPhase::Header) return -1;
    const std::int64_t lineEnd =
        last == std::string::npos ? base_ - 1 : base_ + static_cast<std::int64_t>(last);
    ProcessTail(lineEnd);
    return phase_ == TPhase::Data ? 0 : -1;
}

} // namespace romwright
