#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "TestSupport.h"
#include "core/DataInput.h"
#include "platform/Files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace testing_support;

namespace {

TEST(DataInput, OnlyRegularFilesBelowTheLimitAreRead) {
  TempDir dir;
  writeFile(dir.file("a.ipt"), "data");
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    const char* label;
    std::string path;
    bool ok;
    int err;
  };
  std::vector<Case> cases = {
      {"regular file", dir.file("a.ipt"), true, 0},
      {"missing", dir.file("none.ipt"), false, ENOENT},
      {"folder", dir.file("folder"), false, datainput::kNotRegularFile},
  };
#ifndef _WIN32
  // A FIFO would block the reader until someone writes; a link to a device
  // would never end.
  ASSERT_EQ(mkfifo(dir.file("fifo.ipt").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.ipt").c_str()), 0);
  cases.push_back({"FIFO", dir.file("fifo.ipt"), false, datainput::kNotRegularFile});
  cases.push_back({"link to /dev/zero", dir.file("zero.ipt"), false, datainput::kNotRegularFile});
#endif
  // A limit made small: a file of exactly the limit is read, one byte over
  // it is refused by its size.
  struct SmallLimit {
    SmallLimit() { datainput::setMaxFileBytesForTesting(4); }
    ~SmallLimit() { datainput::setMaxFileBytesForTesting(0); }
  };
  auto limit = std::make_unique<SmallLimit>();
  writeFile(dir.file("big.tls"), "data!");
  cases.push_back({"over the limit", dir.file("big.tls"), false, datainput::kTooLarge});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string data = "old";
    int err = -1;
    EXPECT_EQ(datainput::readWhole(c.path, data, err), c.ok);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(data, c.ok ? "data" : "");
  }
  EXPECT_EQ(datainput::failureText(datainput::kTooLarge), "larger than 4 bytes, the limit of a data file");
  limit.reset();
  EXPECT_EQ(datainput::failureText(datainput::kNotRegularFile),
            "not a regular file (a folder, FIFO or device)");
  EXPECT_EQ(datainput::failureText(datainput::kTooLarge),
            "larger than 9223372036854775807 bytes, the limit of a data file");
}

// A file comes back byte for byte whatever its size, around the size read
// in one piece too.
TEST(DataInput, WholeFilesOfAnySizeComeBackByteForByte) {
  TempDir dir;
  constexpr size_t kMiB = size_t{1} << 20;
  for (size_t size : {size_t{0}, size_t{1}, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 5}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    writeFile(dir.file("f.tls"), bytes);
    std::string got = "old";
    int err = -1;
    ASSERT_TRUE(datainput::readWhole(dir.file("f.tls"), got, err));
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(got == bytes);
  }
}

// The progress of a read: the bytes read so far after every piece, rising
// to the size; a false answer stops the read with nothing kept.
TEST(DataInput, ProgressTellsTheBytesReadAndCanStopTheRead) {
  TempDir dir;
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  for (uint64_t size : {uint64_t{10}, 3 * kMiB + 5}) {
    SCOPED_TRACE(size);
    writeFile(dir.file("f.rst"), std::string(static_cast<size_t>(size), 'x'));
    std::vector<uint64_t> told;
    datainput::Progress all = [&](uint64_t done, uint64_t total) {
      EXPECT_EQ(total, size);
      told.push_back(done);
      return true;
    };
    std::string got;
    int err = -1;
    ASSERT_TRUE(datainput::readWhole(dir.file("f.rst"), got, err, &all));
    EXPECT_EQ(got.size(), size);
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), size);

    int calls = 0;
    datainput::Progress stop = [&](uint64_t, uint64_t) { return ++calls < 2 && size > kMiB; };
    EXPECT_FALSE(datainput::readWhole(dir.file("f.rst"), got, err, &stop));
    EXPECT_EQ(err, datainput::kCancelled);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(calls, size > kMiB ? 2 : 1);
  }
  EXPECT_EQ(datainput::failureText(datainput::kCancelled), "stopped");
}

// Files of a few chunks and of many (read ahead on a thread of their own)
// come in pieces of at most a chunk, in order, every byte once; a reader that
// gives up part way lets the next read start afresh.
TEST(DataInput, PiecesGiveEveryByteInOrder) {
  TempDir dir;
  for (size_t size : {size_t{0}, size_t{1000}, size_t{3 * 4096 + 7}, size_t{64 * 4096 + 4095}}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    writeFile(dir.file("f.tls"), bytes);
    std::string got;
    size_t pieces = 0;
    int err = -1;
    ASSERT_TRUE(datainput::readPieces(
        dir.file("f.tls"), 4096,
        [&](std::string_view piece) {
          EXPECT_LE(piece.size(), 4096u);
          got.append(piece);
          ++pieces;
        },
        err));
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(pieces, (size + 4095) / 4096);
    // Giving up after the second piece.
    struct GaveUp {};
    size_t seen = 0;
    if (size > 2 * 4096) {
      EXPECT_THROW(datainput::readPieces(
                       dir.file("f.tls"), 4096,
                       [&](std::string_view) {
                         if (++seen == 2) throw GaveUp();
                       },
                       err),
                   GaveUp);
      EXPECT_EQ(seen, 2u);
    }
  }
}

TEST(DataInput, AnOutputReplacesAnInputUnderAnyOfItsNames) {
  TempDir dir;
  writeFile(dir.file("a.ipt"), "a");
  writeFile(dir.file("b.ipt"), "b");
  std::filesystem::create_directory(dir.file("sub"));
  EXPECT_TRUE(datainput::replacesInput(dir.file("a.ipt"), {dir.file("b.ipt"), dir.file("a.ipt")}));
  EXPECT_TRUE(datainput::replacesInput(dir.file("sub/../a.ipt"), {dir.file("a.ipt")}));
  EXPECT_FALSE(datainput::replacesInput(dir.file("b.ipt"), {dir.file("a.ipt")}));
  EXPECT_FALSE(datainput::replacesInput(dir.file("new.ipt"), {dir.file("a.ipt")}));
#ifndef _WIN32
  ASSERT_EQ(link(dir.file("a.ipt").c_str(), dir.file("hard.ipt").c_str()), 0);
  EXPECT_TRUE(datainput::replacesInput(dir.file("hard.ipt"), {dir.file("a.ipt")}));
#endif
}

}  // namespace
