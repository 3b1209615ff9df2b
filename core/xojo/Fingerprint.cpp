#include "core/xojo/Fingerprint.h"

#include <cstring>

namespace counting {

// codeLineFingerprint reads a line with its complexity: see CodeLine.cpp.

std::uint64_t exactLineHash(std::string_view line)
{
    // Eight bytes a step: a line is hashed in a few multiplications, not
    // one a byte. The values are compared only within one run.
    constexpr std::uint64_t k = 0x9e3779b97f4a7c15ULL;
    std::uint64_t h = 0xcbf29ce484222325ULL ^ line.size();
    const char *p = line.data();
    std::size_t n = line.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * k;
    return h ^ (h >> 32);
}

} // namespace counting
