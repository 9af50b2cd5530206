// The version-resource reader on hand-made images: the query rules, the
// conversion to cp949, and malformed images, which must read as "no version
// information".
#include <gtest/gtest.h>

#include <cstring>

#include "PeBuilder.h"
#include "TestSupport.h"
#include "audit/FileVersionInfo.h"
#include "audit/PeVersionReader.h"
#include "audit/VersionBlock.h"
#include "audit/VersionBlockSource.h"

using pebuild::peImage;
using pebuild::programFile;
using pebuild::utf16;
using pebuild::versionBlock;
using testing_support::ko;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Overwrites four bytes already in the string, lowest byte first, the order PE fields use.
// 0x80000000 is stored as 00 00 00 80. The string does not grow, so at + 4 must not pass its end.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The 16-bit form of put32: 0x107 is stored as 07 01. Both bytes must already exist.
void put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// Runs the PE reader over an image held in memory, so a test can damage bytes without writing a
// file. The result is the reader's own: false means that no block was found.
bool blockOf(const std::string& image, std::string& block) {
  pe::MemorySource source(image);
  return pe::readVersionBlock(source, block);
}

// The two stages joined: cut the block out of the image, then parse it. False can come from either
// stage, and the parser is not called when the first one fails.
bool loadImage(FileVersionInfo& info, const std::string& image) {
  std::string block;
  return blockOf(image, block) && info.loadBlock(block);
}

// Counts the bytes and reads asked of a source.
class CountingSource : public pe::ByteSource {
 public:
  // Keeps a reference, so the wrapped source must outlive the counter.
  explicit CountingSource(const pe::ByteSource& inner) : inner_(inner) {}
  uint64_t size() const override { return inner_.size(); }
  // Counts what is asked for before passing the call on, so a read that fails is counted too.
  bool readAt(uint64_t offset, void* out, size_t n) const override {
    bytes += n;
    ++reads;
    return inner_.readAt(offset, out, n);
  }
  // Mutable because readAt is const in the interface, yet has to count.
  mutable size_t bytes = 0;
  mutable int reads = 0;

 private:
  const pe::ByteSource& inner_;
};

}  // namespace

// Runs the same expectations over both optional header formats. They place the data directories at
// different offsets, so a reader that knew just one layout would fail one round.
TEST(VersionReader, ReadsPe32AndPe32Plus) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    FileVersionInfo info;
    ASSERT_TRUE(loadImage(info, programFile("ACME Corp", "Rocket", "5.1.2600.2180", "rocket.exe", plus)));
    // The language is in the high half and the code page in the low half: 0x0409 and 0x04B0 give
    // 0x040904B0.
    EXPECT_EQ(info.translation(), 0x040904B0u);
    EXPECT_EQ(info.companyName(), "ACME Corp");
    EXPECT_EQ(info.productName(), "Rocket");
    EXPECT_EQ(info.productVersion(), "5.1.2600.2180");
    EXPECT_EQ(info.originalFilename(), "rocket.exe");
    // A loaded block that lacks the string answers "-". After release the answer is an empty
    // string instead, even for CompanyName, which was there a moment before.
    EXPECT_EQ(info.queryString("FileDescription"), "-");
    info.release();
    EXPECT_EQ(info.queryString("CompanyName"), "");
  }
}

// Shows that the cost of finding the block does not grow with the program: the two images differ
// in padding alone, and the byte counts must come out equal.
TEST(VersionReader, FromFileReadsOnlyTheBytesItNeeds) {
  TempDir dir;
  // The same resource behind a code section of 64 KiB and of 16 MiB.
  size_t bytesRead[2] = {0, 0};
  int i = 0;
  for (uint32_t padding : {0x10000u, 0x1000000u}) {
    const std::string image = programFile("ACME", "Rocket", "2.0", "rocket.exe", false, padding);
    const std::string path = dir.file("big" + std::to_string(i) + ".exe");
    writeFile(path, image);
    pe::FileSource file(path);
    ASSERT_TRUE(file.isOpen());
    CountingSource counting(file);
    std::string block;
    ASSERT_TRUE(pe::readVersionBlock(counting, block));
    EXPECT_LE(counting.reads, 16);
    // The index moves on here, after it has served for the file name above, so each round has its
    // own file and its own slot.
    bytesRead[i++] = counting.bytes;
    FileVersionInfo info;
    // Reads the file again by its path, through the whole chain. The key holds "2" because the
    // version "2.0" is cut at its dot.
    EXPECT_EQ(readIdentityKey(info, path), "ACME\tRocket\t2\trocket.exe");
  }
  EXPECT_EQ(bytesRead[0], bytesRead[1]);
  EXPECT_LT(bytesRead[0], 2048u);
}

TEST(VersionReader, LanguageOfTheResource) {
  // Builds blocks that differ in the company name alone, so the name that comes back tells which
  // language's resource was picked.
  auto block = [](const char16_t* company) {
    return versionBlock({{{0x0409, 0x04B0}}, {{u"040904B0", {{u"CompanyName", company}}}}});
  };
  struct Case {
    const char* label;
    std::vector<std::pair<uint16_t, std::string>> blocks;
    const char* company;
  };
  // The order of preference is 0x0000, 0x0412, 0x0409, then whatever comes first. In the first
  // three cases the expected language stands last in the list, so a reader that simply took the
  // first entry would fail them.
  const Case cases[] = {
      {"neutral first",
       {{0x0409, block(u"en")}, {0x0412, block(u"ko")}, {0x0000, block(u"neutral")}},
       "neutral"},
      {"then Korean", {{0x0407, block(u"de")}, {0x0409, block(u"en")}, {0x0412, block(u"ko")}}, "ko"},
      {"then US English", {{0x0407, block(u"de")}, {0x0409, block(u"en")}}, "en"},
      {"else the first", {{0x0407, block(u"de")}, {0x040C, block(u"fr")}}, "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FileVersionInfo info;
    ASSERT_TRUE(loadImage(info, pebuild::peImageLanguages(c.blocks).bytes));
    EXPECT_EQ(info.companyName(), c.company);
  }
}

TEST(VersionReader, TranslationTableFirstThenUsEnglish) {
  // The translation names Korean/Unicode; its table has the company, the
  // US-English table has everything.
  pebuild::VersionLayout layout;
  // The first pair is the one translation() reports, 0x041204B0. The company is in both tables and
  // must come from the Korean one; the product name is found in the second table alone, and the
  // version in neither, which gives "-".
  layout.translations = {{0x0412, 0x04B0}, {0x0409, 0x04E4}};
  layout.tables = {{u"041204b0", {{u"CompanyName", utf16("한국회사")}}},
                   {u"040904E4", {{u"CompanyName", u"US Company"}, {u"ProductName", u"Only In English"}}}};
  FileVersionInfo info;
  ASSERT_TRUE(loadImage(info, peImage(versionBlock(layout)).bytes));
  EXPECT_EQ(info.translation(), 0x041204B0u);
  EXPECT_EQ(info.companyName(), ko("한국회사"));
  EXPECT_EQ(info.productName(), "Only In English");
  EXPECT_EQ(info.productVersion(), "-");
}

TEST(VersionReader, StringsOnlyUnder040904E4) {
  pebuild::VersionLayout layout;
  // This pair would name a table 041203B5, which the block does not have. No pair names 040904E4
  // either, so the strings are found just because that table is tried as a fallback.
  layout.translations = {{0x0412, 0x03B5}};
  layout.tables = {{u"040904E4", {{u"CompanyName", u"Fallback Inc"}, {u"OriginalFilename", u"fb.exe"}}}};
  FileVersionInfo info;
  ASSERT_TRUE(loadImage(info, peImage(versionBlock(layout)).bytes));
  EXPECT_EQ(info.companyName(), "Fallback Inc");
  EXPECT_EQ(info.originalFilename(), "fb.exe");
}

TEST(VersionReader, KeysCompareWithoutCase) {
  pebuild::VersionLayout layout;
  layout.translations = {{0x0409, 0x04B0}};
  // Both levels are in lower case here, the hexadecimal digits of the table name and the string's
  // own key, while the other tests store them in upper or mixed case.
  layout.tables = {{u"040904b0", {{u"companyname", u"Lower Keys"}}}};
  FileVersionInfo info;
  ASSERT_TRUE(loadImage(info, peImage(versionBlock(layout)).bytes));
  EXPECT_EQ(info.companyName(), "Lower Keys");
}

TEST(VersionReader, NoTranslationTableIsNoVersionInformation) {
  pebuild::VersionLayout layout;
  // The strings stand in the very table that serves as the fallback elsewhere, but without a
  // translation the load itself fails, so the fallback is not reached.
  layout.tables = {{u"040904E4", {{u"CompanyName", u"No Var"}}}};
  FileVersionInfo info;
  EXPECT_FALSE(loadImage(info, peImage(versionBlock(layout)).bytes));
  EXPECT_FALSE(info.isLoaded());
  EXPECT_EQ(info.queryString("CompanyName"), "");
}

// Covers the path from the stored UTF-16 text to a single line of cp949, including what has no
// counterpart there.
TEST(VersionReader, TextConversionAndFlattening) {
  struct Case {
    const char* label;
    std::u16string value;
    std::string expected;
  };
  // A character outside cp949 becomes one question mark, also when it takes two UTF-16 units, as
  // the last one of "Snow☃Man ∰ 😀" does. CR LF together become one blank, as do a tab and a lone
  // LF, but a lone CR is kept. An empty value reads like a missing one, "-".
  const Case cases[] = {
      {"hangul", utf16("소프트웨어"), ko("소프트웨어")},
      {"registered sign in cp949", utf16("Microsoft® Office"), ko("Microsoft® Office")},
      {"outside cp949", utf16("Snow☃Man ∰ 😀"), "Snow?Man ? ?"},
      {"unpaired surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b"},
      {"crlf, tab, lf", u"One\r\nTwo\tThree\nFour", "One Two Three Four"},
      {"lone cr stays", u"A\rB", "A\rB"},
      {"empty", u"", "-"},
      {"blanks kept", u"  padded  ", "  padded  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    pebuild::VersionLayout layout;
    layout.translations = {{0x0409, 0x04B0}};
    layout.tables = {{u"040904B0", {{u"CompanyName", c.value}}}};
    FileVersionInfo info;
    ASSERT_TRUE(loadImage(info, peImage(versionBlock(layout)).bytes));
    EXPECT_EQ(info.companyName(), c.expected);
  }
}

// The key is company, product, version and original name joined by tabs, with the version cut down
// to its leading part.
TEST(VersionReader, IdentityKeys) {
  struct Case {
    const char* label;
    std::string company, product, version, original;
    std::string key;
    int missing;  // starting from 0
  };
  // The version loses its outer blanks and ends before the first dot or comma: " 8, 0, 0, 0 "
  // gives "8". A separator at the very start does not cut, so ".5" stays. A version of blanks
  // becomes an empty field but is not counted as missing. With all four missing the key is empty,
  // not four dashes.
  const Case cases[] = {
      {"all four", "ACME", "Rocket", "5.1.2600.2180", "rocket.exe", "ACME\tRocket\t5\trocket.exe", 0},
      {"commas and blanks", "ACME", "Rocket", " 8, 0, 0, 0 ", "r.exe", "ACME\tRocket\t8\tr.exe", 0},
      {"10.00", "A", "B", "10.00", "c.exe", "A\tB\t10\tc.exe", 0},
      {"1,2,3,4", "A", "B", "1,2,3,4", "c.exe", "A\tB\t1\tc.exe", 0},
      {"leading dot", "A", "B", ".5", "c.exe", "A\tB\t.5\tc.exe", 0},
      {"blank version is empty, not missing", "A", "B", "   ", "c.exe", "A\tB\t\tc.exe", 0},
      {"only the original name", "", "", "", "setup.exe", "-\t-\t-\tsetup.exe", 3},
      {"two missing", "A", "", "", "c.exe", "A\t-\t-\tc.exe", 2},
      {"none of the four", "", "", "", "", "", 4},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir.file("f.exe");
    writeFile(path, programFile(c.company, c.product, c.version, c.original));
    FileVersionInfo info;
    EXPECT_EQ(readIdentityKey(info, path), c.key);
    // The key functions leave the reader released, so the same object can be used for the next
    // call at once.
    EXPECT_FALSE(info.isLoaded());
    int missing = 0;
    EXPECT_EQ(readIdentityKeyCounting(info, path, missing), c.key);
    EXPECT_EQ(missing, c.missing);
  }
  // No version information: the count stays as the caller set it.
  const std::string plain = dir.file("plain.exe");
  writeFile(plain, peImage("").bytes);
  FileVersionInfo info;
  // No count of four fields can be 7, so a reader that wrote to the counter here would show.
  int missing = 7;
  EXPECT_EQ(readIdentityKeyCounting(info, plain, missing), "");
  EXPECT_EQ(missing, 7);
  EXPECT_EQ(readIdentityKey(info, dir.file("does-not-exist.exe")), "");
  EXPECT_EQ(readIdentityKey(info, dir.path()), "");  // a folder
}

// A source that hands out one block for one path: the system's reader on
// Windows, or a test's, stands in for the PE reader.
class OneBlockSource : public VersionBlockSource {
 public:
  OneBlockSource(std::string path, std::string block) : path_(std::move(path)), block_(std::move(block)) {}
  // Sets the block on both paths: for another path it is cleared, so the caller cannot go on with
  // an earlier one. An empty block counts as not found.
  bool read(const std::string& path, std::string& block) override {
    ++calls;
    block = path == path_ ? block_ : std::string();
    return !block.empty();
  }
  int calls = 0;

 private:
  std::string path_;
  std::string block_;
};

TEST(VersionReader, ReadsBlocksFromTheSourceItIsGiven) {
  pebuild::VersionLayout layout;
  layout.translations = {{0x0412, 0x04B0}};
  layout.tables = {{u"041204B0",
                    {{u"CompanyName", u"ACME"},
                     {u"ProductName", u"Rocket"},
                     {u"ProductVersion", u"3.1"},
                     {u"OriginalFilename", u"r.exe"}}}};
  // Declared before the reader that is given its address, so it is destroyed after it.
  OneBlockSource source("C:\\r.exe", pebuild::versionBlock(layout));
  FileVersionInfo info;
  info.setSource(&source);
  EXPECT_EQ(readIdentityKey(info, "C:\\r.exe"), "ACME\tRocket\t3\tr.exe");
  // The second path must give nothing, although the same reader has just held a good block.
  EXPECT_EQ(readIdentityKey(info, "C:\\other.exe"), "");
  // One call for each key, the failed one included: a refusal is not followed by a second try at
  // the source.
  EXPECT_EQ(source.calls, 2);
}

TEST(VersionReader, EveryTruncationFailsCleanly) {
  const std::string image = programFile("ACME", "Rocket", "1.0", "rocket.exe");
  std::string block;
  ASSERT_TRUE(blockOf(image, block));
  // Cut anywhere up to the end of the version block: no block, no crash.
  size_t lastFailure = 0;
  // Keeps the greatest length that fails, which means that every longer prefix was read.
  for (size_t n = 0; n < image.size(); ++n) {
    std::string got;
    if (!blockOf(image.substr(0, n), got)) lastFailure = n;
  }
  // The image reads once the whole block is there, and not before.
  pebuild::Image layout = peImage(block);
  // The block ends at resourceOffset + kBlock + block.size(). A prefix of exactly that length
  // holds its last byte and reads, so the last failure is one byte shorter. The offsets come from
  // a second image built around the same block.
  EXPECT_EQ(lastFailure, layout.resourceOffset + pebuild::kBlock + block.size() - 1);
}

// Damages one good image in one way at a time. The image is PE32, and the fixed offsets in the
// table hold for that layout.
TEST(VersionReader, MalformedImages) {
  const std::string block = versionBlock({{{0x0409, 0x04B0}}, {{u"040904B0", {{u"CompanyName", u"X"}}}}});
  const pebuild::Image good = peImage(block);
  const uint32_t r = good.resourceOffset;
  const uint32_t opt = good.optionalHeaderOffset;
  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas in the table can capture nothing; the offsets they
    // need are passed in.
    void (*damage)(std::string& s, uint32_t r, uint32_t opt);
  };
  // The PE signature is at 0x80 and the file header four bytes on, with the section count at +2
  // and the optional header's size at +16. The directory count is at opt + 92 and the directories
  // start at opt + 96, eight bytes each, so the resource directory, the third, is at opt + 96 +
  // 16. A count of 2 leaves it out.
  const Case cases[] = {
      {"no MZ", [](std::string& s, uint32_t, uint32_t) { s[0] = 'X'; }},
      {"PE header past the end", [](std::string& s, uint32_t, uint32_t) { put32(s, 0x3C, 0xFFFFFFF0u); }},
      {"no PE signature", [](std::string& s, uint32_t, uint32_t) { s[0x80] = 'Q'; }},
      {"unknown optional magic", [](std::string& s, uint32_t, uint32_t opt) { put16(s, opt, 0x107); }},
      {"optional header too small", [](std::string& s, uint32_t, uint32_t) { put16(s, 0x80 + 4 + 16, 64); }},
      {"too few directories", [](std::string& s, uint32_t, uint32_t opt) { put32(s, opt + 92, 2); }},
      {"65535 sections", [](std::string& s, uint32_t, uint32_t) { put16(s, 0x80 + 4 + 2, 0xFFFF); }},
      {"resource rva unmapped",
       [](std::string& s, uint32_t, uint32_t opt) { put32(s, opt + 96 + 16, 0x7000000); }},
      {"section raw size past the end",
       [](std::string& s, uint32_t, uint32_t opt) {
         // The first section header follows the 224 bytes of the optional header; its raw size is
         // at +16 and its file offset at +20. Their sum, 0xFFFFFEFF, still fits in 32 bits, so it
         // is the file's size that must stop the read.
         put32(s, opt + 224 + 16, 0x7FFFFFFF);
         put32(s, opt + 224 + 20, 0x7FFFFF00);
       }},
      {"type directory points to itself",
       [](std::string& s, uint32_t r, uint32_t) { put32(s, r + 20, 0x80000000u); }},
      {"name directory points back to the type level",
       [](std::string& s, uint32_t r, uint32_t) { put32(s, r + pebuild::kNameDirectory + 20, 0x80000000u); }},
      {"language entry is a directory",
       [](std::string& s, uint32_t r, uint32_t) {
         // The high bit marks an entry as a subdirectory, and the rest is an offset from the start
         // of the resources. Here the entry leads back to its own directory, where a data entry is
         // expected.
         put32(s, r + pebuild::kLanguageDirectory + 20, 0x80000000u | pebuild::kLanguageDirectory);
       }},
      {"huge entry counts",
       [](std::string& s, uint32_t r, uint32_t) {
         // The named and the numbered entries are counted separately. Together the two fields now
         // claim 131070 entries of eight bytes, about a megabyte.
         put16(s, r + 12, 0xFFFF);
         put16(s, r + 14, 0xFFFF);
       }},
      {"no version type", [](std::string& s, uint32_t r, uint32_t) { put32(s, r + 16, 3); }},
      {"version name is not 1",
       [](std::string& s, uint32_t r, uint32_t) { put32(s, r + pebuild::kNameDirectory + 16, 2); }},
      {"directory offset past the section",
       [](std::string& s, uint32_t r, uint32_t) { put32(s, r + 20, 0x80000000u | 0x7FFFFFF0u); }},
      {"data size past the end of the file",
       [](std::string& s, uint32_t r, uint32_t) {
         // Both lengths are raised, the one in the data entry and the block's own, so neither can
         // serve to correct the other.
         put32(s, r + pebuild::kDataEntry + 4, 0x00100000);
         put16(s, r + pebuild::kBlock, 0xFFFF);
       }},
      {"data rva past the file",
       [](std::string& s, uint32_t r, uint32_t) { put32(s, r + pebuild::kDataEntry, 0xFFFFFFF0u); }},
      {"data size zero",
       [](std::string& s, uint32_t r, uint32_t) { put32(s, r + pebuild::kDataEntry + 4, 0); }},
      {"block length below a header",
       [](std::string& s, uint32_t r, uint32_t) { put16(s, r + pebuild::kBlock, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh copy for each case, so the damage does not add up.
    std::string image = good.bytes;
    c.damage(image, r, opt);
    std::string got;
    FileVersionInfo info;
    // Either the reader refuses the image or what it returns is no usable
    // version information; it never reads outside the image.
    if (blockOf(image, got)) {
      // 0xFFFF is the largest length that the block's 16-bit length field can state.
      EXPECT_LE(got.size(), 0xFFFFu);
      EXPECT_FALSE(info.loadBlock(got)) << "block of " << got.size() << " bytes";
    }
  }
}

TEST(VersionReader, MalformedBlocks) {
  const std::string good = versionBlock({{{0x0409, 0x04B0}}, {{u"040904B0", {{u"CompanyName", u"Good"}}}}});
  FileVersionInfo info;
  // Proves that the undamaged block loads, so that a failure below comes from the damage.
  ASSERT_TRUE(info.loadBlock(good));
  ASSERT_EQ(info.companyName(), "Good");
  struct Case {
    const char* label;
    std::string block;
    bool loads;
    const char* company;  // when it loads
  };
  std::string wrongRoot = good;
  // The key follows three 16-bit fields, so byte 6 is the V of VS_VERSION_INFO.
  wrongRoot[6] = 'W';
  std::string zeroChild = good;
  // The first child (StringFileInfo) claims length 0: the walk must stop.
  const size_t firstChild = (6 + 2 * 16 + 3) / 4 * 4 + 52;
  // The root's header and its key of 16 units take 6 + 32 = 38 bytes, rounded up to 40; the value
  // of 52 bytes puts the first child at 92. Its length is its first field.
  put16(zeroChild, firstChild, 0);
  // The last child (VarFileInfo) claims more than the root holds: it is cut
  // at the root's end and still read.
  std::string longChild = good;
  // The key stands six bytes into its node, so going back six reaches the length field. The search
  // text needs its explicit size, since it contains zero bytes.
  put16(longChild, good.find(std::string("V\0a\0r\0F", 7)) - 6, 0xFFF0);
  std::string noTerminator(6, '\0');
  for (int i = 0; i < 40; ++i) noTerminator += "AB";  // UTF-16 units, none of them zero
  // States the true size, 6 + 80 = 86 bytes, so the search for the key's end has to stop at the
  // block's end and not at a false length.
  put16(noTerminator, 0, static_cast<uint16_t>(noTerminator.size()));
  std::string shortTranslation = versionBlock({{{0x0409, 0x04B0}}, {}});
  // Value length of the Translation below one pair.
  const size_t t = shortTranslation.find(std::string("T\0r\0a\0n\0s", 9));
  // The value length is the second field, at offset 2, which is four bytes before the key. A
  // language and code page pair needs 4 bytes, and 2 are left.
  put16(shortTranslation, t - 4, 2);
  const Case cases[] = {
      {"root key is not VS_VERSION_INFO", wrongRoot, false, nullptr},
      {"child of length zero", zeroChild, false, nullptr},
      {"child longer than its parent", longChild, true, "Good"},
      {"key without terminator", noTerminator, false, nullptr},
      {"translation shorter than a pair", shortTranslation, false, nullptr},
      {"truncated to the header", good.substr(0, 6), false, nullptr},
      {"empty", "", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FileVersionInfo v;
    EXPECT_EQ(v.loadBlock(c.block), c.loads);
    // The expected company is null in the cases that do not load, so it must not be compared
    // there.
    if (c.loads) EXPECT_EQ(v.companyName(), c.company);
  }
  // Every prefix of the block parses without reading past it.
  for (size_t n = 0; n <= good.size(); ++n) {
    FileVersionInfo v;
    std::string prefix = good.substr(0, n);
    // The name is fetched just to make the parser walk the cut block; any answer will do.
    if (v.loadBlock(prefix)) v.companyName();
  }
}

TEST(VersionReader, ABlockRunningPastItsSectionsFileDataIsRefused) {
  const std::string block = versionBlock({{{0x0409, 0x04B0}}, {{u"040904B0", {{u"CompanyName", u"X"}}}}});
  pebuild::Image image = peImage(block);
  std::string got;
  ASSERT_TRUE(blockOf(image.bytes, got));
  // The resource section's file data ends inside the block, though its
  // memory size and the file go on: what lies after the file data is no
  // part of the section.
  const uint32_t section = image.optionalHeaderOffset + 224;
  // The memory size is made large so that the raw size below is the one limit that the block
  // breaks.
  put32(image.bytes, section + 8, 0x10000);               // virtual size
  put32(image.bytes, section + 16, pebuild::kBlock + 8);  // raw size
  // Makes sure that the file still holds the whole block, so the refusal cannot be due to the end
  // of the file.
  ASSERT_GT(image.bytes.size(), image.resourceOffset + pebuild::kBlock + block.size());
  EXPECT_FALSE(blockOf(image.bytes, got));
}

TEST(VersionReader, TheBlockIsAsLongAsTheResourceDataEntrySays) {
  const std::string block = versionBlock({{{0x0409, 0x04B0}}, {{u"040904B0", {{u"CompanyName", u"X"}}}}});
  pebuild::Image image = peImage(block);
  // Eight bytes less than the block, whose own bytes stay as they were. The result must be cut to
  // this size, so the data entry decides the length.
  const uint32_t entrySize = static_cast<uint32_t>(block.size()) - 8;
  put32(image.bytes, image.resourceOffset + pebuild::kDataEntry + 4, entrySize);
  std::string got;
  ASSERT_TRUE(blockOf(image.bytes, got));
  EXPECT_EQ(got, block.substr(0, entrySize));
}

// A node of a version block: header, key, value and children, as stored.
std::string versionNode(const std::u16string& key, const std::string& value, uint16_t valueLength,
                        uint16_t type, const std::string& children = "", uint16_t claimedLength = 0) {
  // Room for three 16-bit fields: length, value length and type. They are filled in last, because
  // the length is known once the rest is in place.
  std::string node(6, '\0');
  for (char16_t c : key + u'\0') {
    node += static_cast<char>(c & 0xFF);
    node += static_cast<char>(c >> 8);
  }
  while (node.size() % 4 != 0) node += '\0';
  node += value;
  while (node.size() % 4 != 0) node += '\0';
  node += children;
  // Zero stands for the real size, anything else is a false claim. The padding after the value is
  // counted: a 12-unit key and a 10-byte value take 6 + 24 = 30, padded to 32, then 42, padded to
  // 44.
  put16(node, 0, claimedLength != 0 ? claimedLength : static_cast<uint16_t>(node.size()));
  // Stored as given: the callers count text in UTF-16 units, 5 for "Evil" with its terminator, and
  // binary values in bytes.
  put16(node, 2, valueLength);
  put16(node, 4, type);
  while (node.size() % 4 != 0) node += '\0';
  return node;
}

TEST(VersionReader, AChildClaimingTooMuchIsCutAtItsParentsEnd) {
  const std::string text = std::string("P\0\0\0", 4);
  const std::string evil = std::string("E\0v\0i\0l\0\0\0", 10);
  // The string table claims far more than its StringFileInfo holds; a
  // "CompanyName" node after StringFileInfo must not be read as its child.
  const std::string table =
      versionNode(u"040904B0", "", 0, 1, versionNode(u"ProductName", text, 2, 1), 0xF000);
  // Two little-endian words, 0x0409 and 0x04B0, which name the table 040904B0.
  const std::string translation = versionNode(u"Translation", std::string("\x09\x04\xB0\x04", 4), 4, 0);
  // The stray CompanyName is a child of the root, next to StringFileInfo. A walk that believed the
  // table's claim of 0xF000 bytes would run on into it and return "Evil".
  const std::string block = versionNode(u"VS_VERSION_INFO", std::string(52, '\0'), 52, 0,
                                        versionNode(u"StringFileInfo", "", 0, 1, table) +
                                            versionNode(u"VarFileInfo", "", 0, 1, translation) +
                                            versionNode(u"CompanyName", evil, 5, 1));
  FileVersionInfo info;
  ASSERT_TRUE(info.loadBlock(block));
  // The cut shortens the table but does not discard it: the string that really lies inside is
  // still found.
  EXPECT_EQ(info.productName(), "P");
  EXPECT_EQ(info.companyName(), "-");
}
