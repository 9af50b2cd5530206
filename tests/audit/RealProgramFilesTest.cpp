// The version reader on real program files, checked against an independent
// reader (python3-pefile): translation and the four identity strings agree.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "NpmFixtures.h"
#include "TestSupport.h"
#include "audit/FileVersionInfo.h"
#include "audit/PeVersionReader.h"
#include "core/AppUtil.h"

namespace {

// Takes two digits at a time, so "372d5a" gives the bytes 0x37, 0x2d, 0x5a, that is "7-Z". An odd
// last digit is dropped, an empty input gives an empty string, and a pair that does not start with
// a hex digit makes std::stoi throw.
std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Splits at tabs and keeps empty fields, since a field's position tells which value it is. An
// empty line gives no fields at all.
std::vector<std::string> cut(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream s(line);
  std::string piece;
  while (std::getline(s, piece, '\t')) f.push_back(piece);
  // getline yields nothing after a final tab, so "a\t\t" would give two fields instead of three.
  // Without this, a file whose last string is empty would fail the count of five below.
  if (!line.empty() && line.back() == '\t') f.push_back("");
  return f;
}

}  // namespace

TEST(RealProgramFiles, AgreeWithPefile) {
  const npm_fixtures::Result& fx = npm_fixtures::fixtures();
  if (!fx.available) GTEST_SKIP() << fx.reason;
  std::string probe;
  // Trying the import first keeps a missing module, which skips the test, apart from a failure of
  // the script itself, which fails it.
  if (npm_fixtures::run({"/usr/bin/python3", "-c", "import pefile"}, probe) != 0)
    GTEST_SKIP() << "python3-pefile is not installed (/usr/bin/python3 cannot import pefile)";

  std::vector<std::string> argv = {"/usr/bin/python3",
                                   QUORVANTA_SOURCE_DIR "/tests/audit/version_strings.py"};
  argv.insert(argv.end(), fx.files.begin(), fx.files.end());
  std::string out;
  ASSERT_EQ(npm_fixtures::run(argv, out), 0) << out;
  std::map<std::string, std::vector<std::string>> reference;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    auto f = cut(line);
    // The path is the key and the values behind it move down by one, so index 0 is the translation
    // or "NONE".
    if (!f.empty()) reference[f[0]] = std::vector<std::string>(f.begin() + 1, f.end());
  }

  int withVersion = 0;
  for (const std::string& path : fx.files) {
    SCOPED_TRACE(path);
    // Must come before the lookup by operator[], which would quietly insert an empty entry for a
    // path the script did not report.
    ASSERT_EQ(reference.count(path), 1u);
    const auto& ref = reference[path];
    FileVersionInfo info;
    const bool loaded = info.load(path);
    if (ref.size() == 1 && ref[0] == "NONE") {
      EXPECT_FALSE(loaded);
      continue;
    }
    // One translation and four strings; stopping here keeps ref[1 + i] within range.
    ASSERT_EQ(ref.size(), 5u);
    ASSERT_TRUE(loaded);
    ++withVersion;
    char translation[16];
    // Padded to eight digits because the comparison is on text: 0x40904b0 becomes "040904b0".
    std::snprintf(translation, sizeof translation, "%08x", info.translation());
    EXPECT_EQ(translation, ref[0]);
    const std::string ours[4] = {info.companyName(), info.productName(), info.productVersion(),
                                 info.originalFilename()};
    for (int i = 0; i < 4; ++i) {
      std::string expected = fromHex(ref[1 + i]);
      // The script's strings are raw, so they get the dash for empty and the flattened line breaks
      // before being compared with the reader's.
      AppUtil::emptyToDash(expected);
      EXPECT_EQ(ours[i], AppUtil::flattenLineBreaks(expected)) << "field " << i;
    }
  }
  // The packages hold both kinds of image and files without version resource.
  EXPECT_GE(withVersion, 20);
  EXPECT_LT(withVersion, static_cast<int>(fx.files.size()));
}

// The expected keys are written out here, so this test runs without python3-pefile. A key holds
// company, product, leading version number and original name, with "-" for a missing one; it is
// empty for the file that yields no identity.
TEST(RealProgramFiles, KnownIdentities) {
  const npm_fixtures::Result& fx = npm_fixtures::fixtures();
  if (!fx.available) GTEST_SKIP() << fx.reason;
  struct Case {
    const char* package;
    const char* file;
    const char* key;
  };
  const Case cases[] = {
      {"7zip-bin", "win/x64/7za.exe", "Igor Pavlov\t7-Zip\t21\t7za.exe"},    // PE32+
      {"7zip-bin", "win/ia32/7za.exe", "Igor Pavlov\t7-Zip\t21\t7za.exe"},   // PE32
      {"7zip-bin", "win/arm64/7za.exe", "Igor Pavlov\t7-Zip\t21\t7za.exe"},  // ARM64 PE32+
      {"node-notifier", "vendor/notifu/notifu64.exe", "Paralint.com\tNotifu\t1\tnotifu.exe"},
      {"electron-winstaller", "vendor/rcedit.exe", "GitHub, Inc\trcedit\t0\t-"},
      {"electron-winstaller", "vendor/Setup.exe", "-\tSquirrel-based application\t1\tSetup.exe"},
      {"electron-winstaller", "vendor/StubExecutable.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    FileVersionInfo info;
    EXPECT_EQ(readIdentityKey(info, npm_fixtures::file(c.package, c.file)), c.key);
  }
}

TEST(RealProgramFiles, FileReadsEqualMemoryReads) {
  const npm_fixtures::Result& fx = npm_fixtures::fixtures();
  if (!fx.available) GTEST_SKIP() << fx.reason;
  for (const std::string& path : fx.files) {
    SCOPED_TRACE(path);
    const std::string bytes = testing_support::readFile(path);
    pe::MemorySource memory(bytes);
    pe::FileSource file(path);
    std::string fromMemory, fromFile;
    // The results are compared as well as the blocks, so a file without a version block must be
    // refused by both sources alike.
    EXPECT_EQ(pe::readVersionBlock(memory, fromMemory), pe::readVersionBlock(file, fromFile));
    EXPECT_EQ(fromMemory, fromFile);
  }
}
