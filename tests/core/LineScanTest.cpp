#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/LineScan.h"

namespace {

// Both ways of counting bits give the library's count.
TEST(LineScan, BothBitCountsAgree) {
  for (uint64_t v :
       {uint64_t{0}, uint64_t{1}, uint64_t{0x8000000000000000ull}, ~uint64_t{0},
        uint64_t{0x5555555555555555ull}, uint64_t{0x0123456789ABCDEFull}, uint64_t{0xF0F0F0F00F0F0F0Full}}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(linescan::bitCount<false>(v), static_cast<unsigned>(std::popcount(v)));
    EXPECT_EQ(linescan::bitCount<true>(v), static_cast<unsigned>(std::popcount(v)));
  }
}

// Every line is handed on once with its tab count and the offset after its
// LF, also where lines and tabs lie across the 64-byte steps, with either
// bit count.
TEST(LineScan, EachLineWithItsTabs) {
  std::string bytes;
  std::vector<std::tuple<std::string, size_t, size_t>> want;
  for (size_t n = 0; n < 140; n += 7) {
    std::string line;
    size_t tabs = 0;
    for (size_t i = 0; i < n; ++i) {
      const bool tab = i % 5 == 1;
      line += tab ? '\t' : 'x';
      tabs += tab ? 1 : 0;
    }
    bytes += line + "\n";
    want.emplace_back(line, tabs, bytes.size());
  }
  for (bool hardware : {false, true}) {
    SCOPED_TRACE(hardware);
    std::vector<std::tuple<std::string, size_t, size_t>> seen;
    auto keep = [&](std::string_view line, size_t tabs, size_t after) {
      seen.emplace_back(line, tabs, after);
    };
    if (hardware)
      linescan::forEachLine<true>(bytes, keep);
    else
      linescan::forEachLine<false>(bytes, keep);
    EXPECT_EQ(seen, want);
  }
}

}  // namespace
