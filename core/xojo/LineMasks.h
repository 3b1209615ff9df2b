#pragma once
// Bit masks over 64 bytes of text, for the line loop: which bytes are LF, and
// which are anything but a space or a tab (LF included). Bit i stands for
// byte i, so the lowest set bit is the first such byte. With SSE2 (every
// x86-64 processor) sixteen bytes are compared at once; elsewhere eight, in
// plain C++.

#include <bit>
#include <cstdint>
#include <cstring>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(TALLYWICK_NO_SIMD)
#include <emmintrin.h>
#define TALLYWICK_HAVE_SSE2 1
#else
#define TALLYWICK_HAVE_SSE2 0
#endif

namespace counting {

inline constexpr std::size_t kMaskBytes = 64;

struct LineMasks {
    std::uint64_t lf = 0;
    std::uint64_t notBlank = 0;
    friend bool operator==(const LineMasks &, const LineMasks &) = default;
};

namespace masks {

// 0x80 in every byte of v that is zero, and only there.
constexpr std::uint64_t zeroBytes(std::uint64_t v)
{
    constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    return ~(((v & low7) + low7) | v | low7);
}

// The top bit of each byte (byte i at bit 8i + 7) gathered into bits 0..7.
constexpr std::uint64_t gatherTopBits(std::uint64_t v)
{
    return ((v >> 7) * 0x0102040810204080ULL) >> 56;
}

constexpr std::uint64_t byteSwap(std::uint64_t v)
{
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = (r << 8) | ((v >> (8 * i)) & 0xff);
    return r;
}

} // namespace masks

// The masks of the 64 bytes at p, eight bytes at a time.
inline LineMasks lineMasksPortable(const unsigned char *p)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    LineMasks m;
    for (unsigned w = 0; w < kMaskBytes / 8; ++w) {
        std::uint64_t v;
        std::memcpy(&v, p + 8 * w, 8);
        if constexpr (std::endian::native == std::endian::big)
            v = masks::byteSwap(v); // byte 0 in the low bits
        const std::uint64_t lf = masks::zeroBytes(v ^ (ones * '\n'));
        const std::uint64_t blank = masks::zeroBytes(v ^ (ones * ' ')) | masks::zeroBytes(v ^ (ones * '\t'));
        m.lf |= masks::gatherTopBits(lf) << (8 * w);
        m.notBlank |= (~masks::gatherTopBits(blank) & 0xff) << (8 * w);
    }
    return m;
}

#if TALLYWICK_HAVE_SSE2
// The masks of the 64 bytes at p, sixteen bytes at a time.
inline LineMasks lineMasksSse2(const unsigned char *p)
{
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i spaces = _mm_set1_epi8(' ');
    const __m128i tabs = _mm_set1_epi8('\t');
    LineMasks m;
    for (unsigned q = 0; q < kMaskBytes / 16; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * q));
        const auto lf = std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs))));
        const auto blank = std::uint64_t(std::uint32_t(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, spaces), _mm_cmpeq_epi8(v, tabs)))));
        m.lf |= lf << (16 * q);
        m.notBlank |= (~blank & 0xffff) << (16 * q);
    }
    return m;
}
#endif

inline LineMasks lineMasks(const unsigned char *p)
{
#if TALLYWICK_HAVE_SSE2
    return lineMasksSse2(p);
#else
    return lineMasksPortable(p);
#endif
}

} // namespace counting
