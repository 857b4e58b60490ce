#pragma once
// What the image formats share: Intel HEX and S-record lines, and the image
// from address 0 to the memory's end taken a record at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"

namespace romwright::detail {

// Data bytes a record of the image formats holds.
inline constexpr unsigned RecordBytes = 16;

// count bytes as their digits at q, added to sum; where the digits end.
inline char* PutRecordBytes(char* q, const unsigned char* bytes, unsigned count, unsigned& sum)
{
    for (unsigned k = 0; k < count; ++k, q += 2) {
        std::memcpy(q, &ByteHexPairs[2 * bytes[k]], 2);
        sum += bytes[k];
    }
    return q;
}

// The longest line either record below makes for count data bytes.
inline constexpr std::size_t RecordLength(unsigned count) { return 2 + 2 * (1 + 4 + count + 1) + 1; }

// ":", the count, the 16-bit address, the type, the data and the checksum
// that makes their sum 0, then LF; where the line ends.
inline char* PutIntelRecord(char* q, unsigned type, unsigned addr, const unsigned char* data, unsigned count)
{
    const unsigned char head[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(addr >> 8),
                                   static_cast<unsigned char>(addr), static_cast<unsigned char>(type)};
    unsigned sum = 0;
    *q++ = ':';
    q = PutRecordBytes(q, head, 4, sum);
    q = PutRecordBytes(q, data, count, sum);
    const auto check = static_cast<unsigned char>(0x100 - (sum & 0xFF));
    std::memcpy(q, &ByteHexPairs[2 * check], 2);
    q[2] = '\n';
    return q + 3;
}

// A data record at addr, of 32 bits: first an extended linear address record
// (04) where addr's upper 16 bits are not upper's, which then holds them.
inline char* PutIntelData(char* q, std::uint64_t addr, std::uint64_t& upper, const unsigned char* data,
                          unsigned count)
{
    if (addr >> 16 != upper) {
        upper = addr >> 16;
        const unsigned char bits[2] = {static_cast<unsigned char>(upper >> 8), static_cast<unsigned char>(upper)};
        q = PutIntelRecord(q, 0x04, 0, bits, 2);
    }
    return PutIntelRecord(q, 0x00, static_cast<unsigned>(addr & 0xFFFF), data, count);
}

// "S" and the type's digit, the count, the address in addrBytes bytes, the
// data and the ones' complement of their sum, then LF; where the line ends.
inline char* PutSRecord(char* q, char type, std::uint32_t addr, unsigned addrBytes, const unsigned char* data,
                        unsigned count)
{
    unsigned char head[5] = {static_cast<unsigned char>(addrBytes + count + 1)};
    for (unsigned k = 0; k < addrBytes; ++k) head[1 + k] = static_cast<unsigned char>(addr >> (8 * (addrBytes - 1 - k)));
    unsigned sum = 0;
    *q++ = 'S';
    *q++ = type;
    q = PutRecordBytes(q, head, 1 + addrBytes, sum);
    q = PutRecordBytes(q, data, count, sum);
    const auto check = static_cast<unsigned char>(~sum);
    std::memcpy(q, &ByteHexPairs[2 * check], 2);
    q[2] = '\n';
    return q + 3;
}

// Hands record(addr, bytes, count) the memory's bytes from address 0 to its
// end, RecordBytes at a time (the last may be shorter), the fill where the
// image has none; with the setup's SkipFill, a record of nothing but the
// fill byte is passed over. Stops when record gives false, and then gives
// false itself.
template <class TRecord>
bool ForEachImageRecord(const TRomImage& image, const TWriterSetup& setup, TRecord&& record)
{
    const std::uint64_t end = setup.Depth * static_cast<std::uint64_t>(setup.WordBytes);
    const auto fill = static_cast<unsigned char>(setup.Fill);
    unsigned char scratch[BlockBytes];
    for (std::uint64_t at = 0; at < end; at += BlockBytes) {
        if (setup.SkipFill && image.Held64(at) == 0) continue;
        const unsigned char* const values = BlockValues(image, setup, at, scratch);
        for (unsigned k = 0; k < BlockBytes && at + k < end; k += RecordBytes) {
            const auto count = static_cast<unsigned>(end - (at + k) < RecordBytes ? end - (at + k) : RecordBytes);
            if (setup.SkipFill) {
                unsigned j = 0;
                while (j < count && values[k + j] == fill) ++j;
                if (j == count) continue;
            }
            if (!record(at + k, values + k, count)) return false;
        }
    }
    return true;
}

} // namespace romwright::detail
