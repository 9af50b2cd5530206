// Byte loops for the short cells and keys of the collection, eight bytes at a
// time and inline: a library call costs more than the bytes themselves.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytescan {

// The first tab in [p, end), or `end`.
inline const char* nextTab(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull, kTabs = 0x09 * kOnes;
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - p >= 8; p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      const uint64_t x = w ^ kTabs;
      // The lowest high bit set marks the first byte that was a tab.
      const uint64_t found = (x - kOnes) & ~x & kHighs;
      if (found != 0) return p + (std::countr_zero(found) >> 3);
    }
  }
  while (p != end && *p != '\t') ++p;
  return p;
}

// Whether the `n` bytes at `a` and `b` are equal.
inline bool sameBytes(const char* a, const char* b, size_t n) {
  for (; n >= 8; n -= 8, a += 8, b += 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; --n, ++a, ++b)
    if (*a != *b) return false;
  return true;
}

// Mixes the `n` bytes at `p` into the hash `h`, eight at a time.
inline uint64_t mixBytes(uint64_t h, const char* p, size_t n) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  h ^= n * kMul;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  return h;
}

}  // namespace bytescan
