#include "input/line_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "romwright/errors.hpp"
#include "romwright/compiler.hpp"


namespace romwright {

namespace {

constexpr char CtrlZ = 26;

#if defined(ROMWRIGHT_SSE2)
// Calls hits(16 bytes) on p, p + 16, ... while 16 bytes remain; the first
// byte whose bit the mask sets, or where the whole blocks end.
template <class THits>
ROMWRIGHT_HOT_INLINE const char* FirstHit(const char*& p, const char* end, THits hits)
{
    for (; end - p >= 16; p += 16)
        if (const int mask = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))))
            return p + std::countr_zero(static_cast<unsigned>(mask));
    return nullptr;
}
#endif

#if defined(ROMWRIGHT_SSE2)
// Whether the n bytes at p (n at least 16) hold a control character, in a
// fixed number of steps for a given n.
ROMWRIGHT_HOT_INLINE bool HasControl(const char* p, std::size_t n)
{
    const auto control = [](const char* at) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(31)), c);
    };
    __m128i any = control(p + n - 16);
    for (std::size_t k = 0; k + 16 < n; k += 16) any = _mm_or_si128(any, control(p + k));
    return _mm_movemask_epi8(any) != 0;
}
#endif

inline bool IsSpecial(char c) { return c == '\n' || c == '\r' || c == '\0' || c == CtrlZ; }

// The first LF, CR, NUL or Ctrl-Z at or after p, or end.
ROMWRIGHT_HOT_INLINE const char* NextSpecial(const char* p, const char* end)
{
#if defined(ROMWRIGHT_SSE2)
    // All four are control characters (below 32), and text holds few others
    // (a tab, say): one compare finds them all, a rare other one is passed.
    for (;;) {
        const char* hit = FirstHit(p, end, [](__m128i c) {
            return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(31)), c));
        });
        if (hit == nullptr) break;
        if (IsSpecial(*hit)) return hit;
        p = hit + 1;
    }
#endif
    for (; p < end; ++p)
        if (IsSpecial(*p)) return p;
    return end;
}

// The first LF, NUL or Ctrl-Z at or after p, or end: CRs are dropped later.
const char* NextEnd(const char* p, const char* end)
{
#if defined(ROMWRIGHT_SSE2)
    if (const char* hit = FirstHit(p, end, [](__m128i c) {
            const __m128i lf = _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'));
            const __m128i nul = _mm_cmpeq_epi8(c, _mm_setzero_si128()), sub = _mm_cmpeq_epi8(c, _mm_set1_epi8(CtrlZ));
            return _mm_movemask_epi8(_mm_or_si128(lf, _mm_or_si128(nul, sub)));
        }))
        return hit;
#endif
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\0' || *p == CtrlZ) return p;
    return end;
}

inline bool IsBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first byte at or after p that is no blank, tab, CR or LF, or end.
const char* PastBlanks(const char* p, const char* end)
{
#if defined(ROMWRIGHT_SSE2)
    if (const char* hit = FirstHit(p, end, [](__m128i c) {
            const __m128i sp = _mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), tab = _mm_cmpeq_epi8(c, _mm_set1_epi8('\t'));
            const __m128i cr = _mm_cmpeq_epi8(c, _mm_set1_epi8('\r')), lf = _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'));
            return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(sp, tab), _mm_or_si128(cr, lf))) ^ 0xFFFF;
        }))
        return hit;
#endif
    while (p < end && IsBlankOrLineEnd(*p)) ++p;
    return p;
}

// Removes every CR from [p, end) in place; the new end.
char* DropCRs(char* p, char* end)
{
    char* out = p;
#if defined(ROMWRIGHT_SSE2)
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('\r')));
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), c);
            out += 16;
        } else if (mask != 0xFFFF) {
            for (int k = 0; k < 16; ++k)
                if (p[k] != '\r') *out++ = p[k];
        }
    }
#endif
    for (; p < end; ++p)
        if (*p != '\r') *out++ = *p;
    return out;
}

// A UTF-8 byte order mark at the input's start, which Windows editors
// write: no part of the first line. Its bytes at offset at, else 0; read
// through block, as every read is where it can be.
std::size_t BomBytes(const TInputSource& source, std::uint64_t at, std::span<char> block)
{
    char small[3];
    char* const head = block.size() >= 3 ? block.data() : small;
    return at == 0 && source.ReadAt(0, head, 3) == 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

class TReader {
public:
    // The first line begins at offset start.
    TReader(TInputSource& source, std::span<char> block, TLineSink& sink, std::size_t start)
        : source_(source), buf_(block.data()), cap_(block.size()), sink_(sink), total_(start)
    {
        source_.StartAt(start);
    }

    // The input offset of a byte of the line being read (its piece's start
    // for a line in pieces, or the LF that will end it): the place of a
    // problem met in it. After the last line, a byte of that line, or none
    // for an input of no line.
    std::optional<std::uint64_t> Place() const
    {
        const auto at = static_cast<std::uint64_t>(total_ - have_ + begin_);
        if (!ended_) return at;
        if (total_ == 0) return std::nullopt;
        return std::min<std::uint64_t>(at, total_ - 1);
    }

    void Run()
    {
        for (;;) {
            if (!pieces_ && scan_ == begin_) {
                WholeLines();
                SkipBlankLines();
            }
            char* const end = buf_ + have_;
            char* const q = FindLineEnd(end);
            if (q != end) {
                EndOfLine(q);
                if (*q == CtrlZ) return EndInput();
                begin_ = scan_ = static_cast<std::size_t>(q + 1 - buf_);
                continue;
            }
            if (eof_) {
                if (pieces_ || begin_ < have_) EndOfLine(end);
                return EndInput();
            }
            if (begin_ == 0 && have_ == cap_) {
                HandPiece(end);
                begin_ = scan_ = have_ = 0;
            } else if (begin_ > 0) {
                // The line's start to the front, so that it comes whole.
                std::memmove(buf_, buf_ + begin_, have_ - begin_);
                have_ -= begin_;
                scan_ -= begin_;
                if (firstCR_) firstCR_ -= begin_;
                begin_ = 0;
            }
            const std::size_t n = source_.ReadNext({buf_, cap_}, have_);
            if (n == 0) eof_ = true;
            have_ += n;
            total_ += n;
        }
    }

private:
    void EndInput()
    {
        ended_ = true;
        sink_.EndInput();
    }

    [[noreturn]] void ThrowNul() const
    {
        EInputError error("The file \"" + std::string(source_.Name()) + "\" is not 8-bit text: it holds NUL bytes");
        error.NotText = true;
        throw error;
    }

    // Lines ended by LF or CR LF that hold no other CR, NUL or Ctrl-Z, and
    // begin with no blank: nearly every line of nearly every input, handed
    // out in a loop of their own. Stops at the first line that is anything
    // else, for the general steps.
    void WholeLines()
    {
        const char* p = buf_ + begin_;
        const char* const end = buf_ + have_;
        try {
            while (p < end && !IsBlankOrLineEnd(*p)) {
#if defined(ROMWRIGHT_SSE2)
                // A HEX file's lines are mostly of one length: the end
                // where the last one's was is checked first, which costs
                // less than searching for it.
                if (const std::size_t n = lastLength_; n >= 16 && static_cast<std::size_t>(end - p) > n + lastCR_ &&
                                                       p[n + lastCR_] == '\n' && (!lastCR_ || p[n] == '\r') &&
                                                       !HasControl(p, n)) {
                    sink_.Line({p, n});
                    p += n + lastCR_ + 1;
                    continue;
                }
#endif
                const char* const q = NextSpecial(p, end);
                if (q == end) break;
                if (*q != '\n' && !(*q == '\r' && q + 1 < end && q[1] == '\n')) break;
                lastLength_ = static_cast<std::size_t>(q - p);
                lastCR_ = *q == '\r';
                sink_.Line({p, lastLength_});
                p = q + lastCR_ + 1;
            }
        } catch (...) {
            // The failing line's place, taken only now: the loop notes none.
            begin_ = scan_ = static_cast<std::size_t>(p - buf_);
            throw;
        }
        begin_ = scan_ = static_cast<std::size_t>(p - buf_);
    }

    // A run of lines holding only blanks, tabs and CRs goes as one empty line.
    void SkipBlankLines()
    {
        const char* const p = buf_ + begin_;
        const char* const end = buf_ + have_;
        if (p == end || !IsBlankOrLineEnd(*p)) return;
        const char* const run = PastBlanks(p, end);
        const auto lf = std::string_view(p, static_cast<std::size_t>(run - p)).rfind('\n');
        if (lf == std::string_view::npos) return;
        sink_.Line({});
        begin_ = scan_ = begin_ + lf + 1;
    }

    // The LF or Ctrl-Z that ends the current line, or end. Notes the first
    // CR; a NUL ends the reading.
    char* FindLineEnd(char* end)
    {
        const char* p = buf_ + scan_;
        const char* q;
        for (;;) {
            if (skipping_ || firstCR_) {
                q = NextEnd(p, end);
                break;
            }
            q = NextSpecial(p, end);
            if (q == end || *q != '\r') break;
            firstCR_ = static_cast<std::size_t>(q - buf_) + 1;
            if (q + 1 < end && q[1] == '\n') {
                ++q; // CR LF, the common case
                break;
            }
            p = q + 1;
        }
        if (q != end && *q == '\0') ThrowNul();
        scan_ = static_cast<std::size_t>(q - buf_);
        return const_cast<char*>(q);
    }

    // The current line's text from begin_ to end, every CR dropped.
    std::string_view Text(char* end)
    {
        char* const begin = buf_ + begin_;
        if (firstCR_ == 0) return {begin, static_cast<std::size_t>(end - begin)};
        char* const cr = buf_ + firstCR_ - 1;
        firstCR_ = 0;
        if (cr + 1 == end) return {begin, static_cast<std::size_t>(cr - begin)};
        return {begin, static_cast<std::size_t>(DropCRs(cr, end) - begin)};
    }

    void HandPiece(char* end)
    {
        if (!pieces_) {
            sink_.BeginPieces();
            pieces_ = true;
        }
        if (!skipping_) {
            const std::string_view text = Text(end);
            try {
                sink_.Piece(text);
            } catch (const ERomwrightError&) {
                // Told at the line's end, unless a NUL turns up before it.
                error_ = std::current_exception();
            }
            skipping_ = error_ || sink_.SkipsRest();
        }
        firstCR_ = 0;
    }

    void EndOfLine(char* end)
    {
        if (!pieces_) {
            sink_.Line(Text(end));
            return;
        }
        HandPiece(end);
        pieces_ = skipping_ = false;
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
        sink_.EndPieces();
    }

    TInputSource& source_;
    char* const buf_;
    const std::size_t cap_;
    TLineSink& sink_;

    std::size_t begin_ = 0; // where the current line (or its next piece) starts
    std::size_t scan_ = 0;  // how far it is known to hold no line end
    std::size_t have_ = 0;  // bytes in the buffer
    std::size_t total_ = 0; // bytes read
    std::size_t firstCR_ = 0; // one past the first CR of the current line, 0 for none
    std::size_t lastLength_ = 0; // the last whole line's length, and whether CR LF ended it
    std::size_t lastCR_ = 0;
    bool eof_ = false;
    bool ended_ = false;    // past the last line
    bool pieces_ = false;   // the current line is being handed out in pieces
    bool skipping_ = false; // its rest changes nothing, so it is only scanned
    std::exception_ptr error_;
};

} // namespace

void ReadLines(TInputSource& source, std::span<char> block, TLineSink& sink)
{
    if (block.empty()) throw std::invalid_argument("empty read block");
    TReader reader(source, block, sink, BomBytes(source, 0, block));
    const auto place = [&reader](EInputError& e) {
        if (e.Where != EInputError::TWhere::ThisLine) return;
        const std::optional<std::uint64_t> at = reader.Place();
        e.Where = at ? EInputError::TWhere::Offset : EInputError::TWhere::BeforeLines;
        e.At = at.value_or(0);
    };
    try {
        reader.Run();
    } catch (EInputError& e) {
        place(e);
        throw;
    } catch (const ERomwrightError& e) {
        EInputError located(e.what());
        place(located);
        throw located;
    }
}

std::uint64_t LineOfOffset(const TInputSource& source, std::uint64_t at, std::span<char> block, std::uint64_t* start)
{
    std::uint64_t line = 1;
    if (start) *start = 0;
    for (std::uint64_t offset = 0; offset < at;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), at - offset));
        const std::size_t n = source.ReadAt(offset, block.data(), want);
        if (n == 0) return 0;
        line += static_cast<std::uint64_t>(std::count(block.data(), block.data() + n, '\n'));
        if (start)
            for (std::size_t k = n; k > 0; --k)
                if (block[k - 1] == '\n') {
                    *start = offset + k;
                    break;
                }
        offset += n;
    }
    return line;
}

TLineStop ScanLine(const TInputSource& source, std::uint64_t start, std::span<char> block,
                   const std::function<bool(std::size_t index, char c)>& stop)
{
    TLineStop result;
    std::size_t index = 0;
    for (std::uint64_t offset = start + BomBytes(source, start, block);;) {
        const std::size_t n = source.ReadAt(offset, block.data(), block.size());
        if (n == 0) return result;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = block[k];
            if (c == '\n' || c == CtrlZ || c == '\0') return result;
            if (c == '\r') continue;
            if (stop(index, c)) return {true, index, c, 0};
            ++index;
            if (c != ' ' && c != '\t') result.Length = index;
        }
        offset += n;
    }
}

} // namespace romwright
