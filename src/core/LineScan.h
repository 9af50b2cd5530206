// The byte loops of the tables, the section scan and the collection: lines
// and their tabs found sixty-four bytes at a time, short cells and keys eight
// bytes at a time. Everything but plainLines() is inline, since a call costs
// more than the few bytes of a cell.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The processor's own bit count where it has one: a build for every x86-64
// processor cannot take it for granted (std::popcount becomes a library call
// there), so a scan that counts bits is made twice and the one for the
// processor at hand is chosen when the program runs (hasBitCount()).
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(__POPCNT__)
#define QUORVANTA_BIT_COUNT_CHOSEN 1
#define QUORVANTA_WITH_BIT_COUNT __attribute__((target("popcnt")))
#endif

namespace linescan {

// Whether the bit count is the processor's instruction in a function made
// with QUORVANTA_WITH_BIT_COUNT; asked once.
bool hasBitCount();

// The set bits of `v`. With `kHardware` std::popcount, for code made for
// processors that have the instruction (or a build that may assume it);
// otherwise a few shifts and adds.
template <bool kHardware = false>
inline unsigned bitCount(uint64_t v) {
#if !defined(QUORVANTA_BIT_COUNT_CHOSEN)
  return static_cast<unsigned>(std::popcount(v));
#else
  if constexpr (kHardware) {
    return static_cast<unsigned>(std::popcount(v));
  } else {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((v * 0x0101010101010101ull) >> 56);
  }
#endif
}

// One mask per byte value of the 64 bytes at `p`: bit k of masks[j] is set
// when p[k] == bytes[j]. SSE2 where the processor has it.
template <size_t N>
inline void masksOf(const char* p, const char (&bytes)[N], uint64_t (&masks)[N]) {
  for (size_t j = 0; j < N; ++j) masks[j] = 0;
#if defined(__SSE2__)
  for (int k = 0; k < 4; ++k) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    for (size_t j = 0; j < N; ++j)
      masks[j] |= static_cast<uint64_t>(static_cast<unsigned>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(bytes[j])))))
                  << (16 * k);
  }
#else
  for (unsigned k = 0; k < 64; ++k)
    for (size_t j = 0; j < N; ++j) masks[j] |= static_cast<uint64_t>(p[k] == bytes[j]) << k;
#endif
}

// The same for the `size` (at most 64) bytes at `p`, one at a time.
template <size_t N>
inline void masksOf(const char* p, unsigned size, const char (&bytes)[N], uint64_t (&masks)[N]) {
  for (size_t j = 0; j < N; ++j) masks[j] = 0;
  for (unsigned k = 0; k < size; ++k)
    for (size_t j = 0; j < N; ++j) masks[j] |= static_cast<uint64_t>(p[k] == bytes[j]) << k;
}

// Hands each line of `bytes` (which ends with a LF) to `fn(line, tabs,
// after)`: the line without its LF, its tab count and the offset after its
// LF. Sixty-four bytes at a time where the processor has SSE2; `kHardware`
// as for bitCount().
template <bool kHardware = false, typename Fn>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
forEachLine(std::string_view bytes, Fn fn) {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  size_t start = 0, tabs = 0, i = 0;
#if defined(__SSE2__)
  constexpr char kWanted[] = {'\t', '\n'};
  for (; i + 64 <= size; i += 64) {
    uint64_t masks[2];
    masksOf(data + i, kWanted, masks);
    uint64_t tabBits = masks[0], lfBits = masks[1];
    while (lfBits != 0) {
      const unsigned at = static_cast<unsigned>(std::countr_zero(lfBits));
      const uint64_t upTo = (uint64_t{2} << at) - 1;  // bits 0..at (at < 64)
      tabs += bitCount<kHardware>(tabBits & upTo);
      const size_t end = i + at;
      fn(std::string_view(data + start, end - start), tabs, end + 1);
      tabs = 0;
      start = end + 1;
      tabBits &= ~upTo;
      lfBits &= lfBits - 1;
    }
    tabs += bitCount<kHardware>(tabBits);
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == '\t') {
      ++tabs;
    } else if (data[i] == '\n') {
      fn(std::string_view(data + start, i - start), tabs, i + 1);
      tabs = 0;
      start = i + 1;
    }
  }
}

// Calls fn(line) for each line of `lines` (each ended by LF, or the last by
// the end), without its LF and a CR right before it.
template <typename Fn>
inline void eachLine(std::string_view lines, Fn fn) {
  const char* p = lines.data();
  const char* const end = p + lines.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* last = lf != nullptr ? lf : end;
    if (last != p && last[-1] == '\r') --last;
    fn(std::string_view(p, static_cast<size_t>(last - p)));
    p = lf != nullptr ? lf + 1 : end;
  }
}

// Whether every line of `lines` (each ended by LF, the last one too) is the
// row a table of `width` columns keeps as it stands: `width` cells joined by
// tabs, none empty, at most `maxSize` bytes, a CR only right before the LF.
// Counts the lines into `rows`. A large run of lines is looked through on
// several threads.
bool plainLines(std::string_view lines, size_t width, size_t maxSize, size_t& rows);

// The first tab in [p, end), or `end`, eight bytes at a time.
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

}  // namespace linescan
