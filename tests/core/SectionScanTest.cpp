// The counting and the partial reading of sectioned files against load(),
// over files with odd line ends, markers at the read buffer's edge, refused
// rows, repeated and damaged markers, and files that are not read at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "SectionReaders.h"
#include "TestSupport.h"
#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "platform/Files.h"

using section_readers::expectReadersMatchLoad;
using section_readers::expectSameTable;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A one-row section and three list sections; with `suffixed`, the rows of
// "#SWLIST" and "#TAIL" gain in-memory cells as a result file's do.
class ScanFile : public DataFile {
 public:
  explicit ScanFile(bool suffixed = false) : suffixed_(suffixed) {
    if (suffixed) {
      list.setColumns("A\tB\tC\tM\tD", "\t");
      tail.setColumns("X\tY\tD", "\t");
    }
  }
  SingleRowTable header{"#HEADER", "Ver\tTime"};
  MultiTable list{"#SWLIST", "A\tB\tC"};
  MultiTable keys{"#KEYLIST", "K\tV"};
  MultiTable tail{"#TAIL", "X\tY"};

  bool load(const std::string& path) override { return readStream(path, "IPT", false, suffixes()); }
  bool save(const std::string& path) override { return writeStream(path, "IPT"); }
  bool update() override { return true; }
  DataTable* table(std::string_view name) override {
    for (DataTable* t : sections())
      if (t->name() == name) return t;
    return nullptr;
  }
  std::vector<DataTable*> sections() override { return {&header, &list, &keys, &tail}; }

  bool count(const std::string& path, std::vector<int>& counts) {
    return countStream(path, counts, suffixes());
  }
  bool loadSome(const std::string& path, const std::vector<bool>& wanted) {
    return readSections(path, "IPT", wanted, suffixes());
  }

 private:
  const std::vector<std::string>* suffixes() const {
    static const std::vector<std::string> kSuffixes = {"", "\t0\tN", "", "\tN"};
    return suffixed_ ? &kSuffixes : nullptr;
  }
  bool suffixed_;
};

const std::string kGood =
    "#HEADER_START\r\n1\t20070313_140509\r\n#HEADER_END\r\n"
    "#SWLIST_START\r\na\tb\tc\r\nd\t\tf\r\n#SWLIST_END\r\n"
    "#KEYLIST_START\r\nk\tv\r\n#KEYLIST_END\r\n"
    "#TAIL_START\r\nx\ty\r\n#TAIL_END\r\n";

constexpr size_t kPiece = size_t{1} << 20;  // the scan's read buffer

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::string inserted(std::string text, const std::string& before, const std::string& lines) {
  text.insert(text.find(before), lines);
  return text;
}

// `text` with rows of three cells added before `before`, so many that
// `before` starts `offset` bytes into the file.
std::string paddedTo(const std::string& text, const std::string& before, size_t offset) {
  const size_t at = text.find(before);
  std::string rows;
  size_t left = offset - at;
  while (left > 0) {
    const size_t n = left > 4100 ? 4000 : left;  // the last row takes the rest (at least 7 bytes)
    rows += "p\tq\t" + std::string(n - 6, 'x') + "\r\n";
    left -= n;
  }
  std::string out = text;
  out.insert(at, rows);
  return out;
}

struct FileCase {
  std::string label;
  std::string text;
};

std::vector<FileCase> fileCases() {
  const std::string g = kGood;
  std::vector<FileCase> cases = {
      {"plain", g},
      {"LF alone", replaced(g, "\r\n", "\n")},
      {"CR CR LF", replaced(g, "\r\n", "\r\r\n")},
      {"LF CR", replaced(g, "\r\n", "\n\r")},
      {"CR inside cells and a cell of CR alone",
       inserted(g, "#SWLIST_END", "a\rb\tc\r\r\td\r\ng\t\r\tj\r\nm\tn\t\r\r\n")},
      {"CR inside markers",
       replaced(replaced(g, "#SWLIST_START", "#SW\rLIST_START"), "#TAIL_END", "\r#TAIL\r_END")},
      {"no final line end", g.substr(0, g.size() - 2)},
      {"no line end at all after the last marker", g.substr(0, g.size() - 2) + "\r"},
      {"refused rows in every section",
       inserted(inserted(inserted(g, "#SWLIST_END", "one\ttwo\r\nw\tx\ty\tz\r\n\r\n"), "#KEYLIST_END",
                         "k\r\nk\tv\tw\r\n"),
                "#TAIL_END", "x\r\n\tx\ty\r\nx\t\r\n")},
      {"empty middle cells and a trailing tab", inserted(g, "#KEYLIST_END", "\tv\r\nk\t\r\n")},
      {"empty sections",
       "#HEADER_START\r\n#HEADER_END\r\n#SWLIST_START\r\n#SWLIST_END\r\n"
       "#KEYLIST_START\r\n#KEYLIST_END\r\n#TAIL_START\r\n#TAIL_END\r\n"},
      {"header of three cells", replaced(g, "1\t20070313_140509", "1\t2\t3")},
      {"line of seventy cells", inserted(inserted(g, "#SWLIST_END", "w" + std::string(69, '\t') + "w\r\n"),
                                         "#HEADER_END", "h" + std::string(69, '\t') + "h\r\n")},
      {"wide line in a section not wanted",
       inserted(g, "#KEYLIST_END", "w" + std::string(80, '\t') + "\r\n")},
      {"two start markers", inserted(g, "#SWLIST_START", "#SWLIST_START\r\nz\ty\tx\r\n")},
      {"two end markers", inserted(g, "#KEYLIST_START", "q\tr\ts\r\n#SWLIST_END\r\n")},
      {"another section's earlier marker as a row",
       inserted(g, "#SWLIST_END", "#TAIL_END\r\n#KEYLIST_START\r\n")},
      {"text outside the sections", "junk\r\n#notamarker\r\n" + g + "#more\tjunk\r\n"},
      {"a row that starts like a marker", inserted(g, "#SWLIST_END", "#SWLIST_END \tb\tc\r\n")},
      {"end marker missing", replaced(g, "#KEYLIST_END\r\n", "")},
      {"start marker missing", replaced(g, "#HEADER_START\r\n", "")},
      {"end before start",
       replaced(g, "#TAIL_START\r\nx\ty\r\n#TAIL_END", "#TAIL_END\r\nx\ty\r\n#TAIL_START")},
      {"end before start in a wanted section",
       replaced(g, "#SWLIST_START\r\na\tb\tc\r\nd\t\tf\r\n#SWLIST_END",
                "#SWLIST_END\r\na\tb\tc\r\nd\t\tf\r\n#SWLIST_START")},
      {"marker in lower case", replaced(g, "#TAIL_START", "#tail_START")},
      {"empty file", ""},
  };
  // A marker line cut by the edge of the scan's first piece: `cut` of its
  // bytes in the first piece.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, size_t{11}, size_t{12}, size_t{13}}) {
    cases.push_back(
        {"end marker cut after " + std::to_string(cut) + " bytes", paddedTo(g, "#SWLIST_END", kPiece - cut)});
    cases.push_back({"start marker not wanted cut after " + std::to_string(cut) + " bytes",
                     paddedTo(g, "#SWLIST_END", kPiece - cut - std::string("#SWLIST_END\r\n").size())});
  }
  // CR bytes before a marker, the piece's edge among them.
  std::string crs = replaced(g, "#SWLIST_END", "\r\r#SWLIST_END");
  cases.push_back({"CR bytes before a marker across the edge", paddedTo(crs, "\r\r#SWLIST_END", kPiece - 1)});
  // A row starting with '#' across the edge, and a wide one.
  cases.push_back({"row starting with # across the edge",
                   paddedTo(inserted(g, "#SWLIST_END", "#x\ty\tz\r\n"), "#x\ty", kPiece - 2)});
  cases.push_back(
      {"wide row across the edge", paddedTo(inserted(g, "#SWLIST_END", std::string(70, '\t') + "\r\n"),
                                            std::string(70, '\t'), kPiece - 30)});
  // Tabs on both sides of a 64-byte step of the line scan, in a row and in a
  // refused row after it.
  for (size_t before : {size_t{1}, size_t{2}, size_t{3}, size_t{4}})
    cases.push_back({"tabs around a 64-byte step, " + std::to_string(before) + " bytes before it",
                     paddedTo(inserted(g, "#SWLIST_END", "r\ts\tt\r\nu\tv\r\n"), "r\ts\tt", 256 - before)});
  // A marker line that starts with CR, alone and at a 64-byte step.
  const std::string crMarker = replaced(g, "#SWLIST_END", "\r#SWLIST_END");
  cases.push_back({"a marker line that starts with CR", crMarker});
  cases.push_back(
      {"a marker line that starts with CR at a 64-byte step", paddedTo(crMarker, "\r#SWLIST_END", 256)});
  cases.push_back(
      {"a marker line that starts with CR after a 64-byte step", paddedTo(crMarker, "\r#SWLIST_END", 255)});
  // Refused rows in a padded file, one on each side of the edge.
  cases.push_back({"refused rows on both sides of the edge",
                   paddedTo(inserted(g, "#SWLIST_END", "r1\tr2\r\nr3\r\n"), "r1\tr2", kPiece - 4)});
  return cases;
}

TEST(SectionReaders, CountsAndPartialReadsMatchLoad) {
  TempDir dir;
  const std::vector<std::vector<bool>> wantedSets = {{true, true, false, true}, {true, true, true, false}};
  for (const FileCase& c : fileCases()) {
    writeFile(dir.file("f.ipt"), c.text);
    for (bool suffixed : {false, true}) {
      for (const std::vector<bool>& wanted : wantedSets) {
        SCOPED_TRACE(c.label + (suffixed ? ", suffixed" : "") +
                     (wanted[2] ? ", keys wanted" : ", tail wanted"));
        const std::string path = dir.file("f.ipt");
        expectReadersMatchLoad<ScanFile>(
            path, "IPT", wanted, [&](ScanFile& f, std::vector<int>& counts) { return f.count(path, counts); },
            [&](ScanFile& f) { return f.loadSome(path, wanted); },
            [&] { return std::make_unique<ScanFile>(suffixed); });
      }
    }
  }
}

TEST(SectionReaders, FilesThatAreNotReadAreRefusedAsLoadRefusesThem) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.ipt");
  const std::string large = dir.file("large.ipt");
  // A file over a limit made small: refused by its size, never read.
  writeFile(large, kGood);
  struct SmallLimit {
    SmallLimit() { datainput::setMaxFileBytesForTesting(kGood.size() - 1); }
    ~SmallLimit() { datainput::setMaxFileBytesForTesting(0); }
  } limit;
  std::vector<std::string> paths = {large, dir.file("missing.ipt"), dir.path()};
#ifndef _WIN32
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  paths.push_back(fifo);
#endif
  const std::vector<bool> wanted = {true, true, false, true};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    expectReadersMatchLoad<ScanFile>(
        path, "IPT", wanted, [&](ScanFile& f, std::vector<int>& counts) { return f.count(path, counts); },
        [&](ScanFile& f) { return f.loadSome(path, wanted); });
  }
}

// Byte places past 2 GiB (and past 4 GiB) are kept exactly, when read and
// when written. Reading: a file whose "#SWLIST" holds a hole of that many
// bytes (sparse: no disk is used), its later sections read in part. Writing:
// rows that refer to one 16 MB text, written to a sink that keeps nothing.
TEST(SectionReaders, PlacesPastTwoGibibytesAreKept) {
  TempDir dir;
  const std::string path = dir.file("large.tls");
  const std::string head = "#HEADER_START\r\n1\t2\r\n#HEADER_END\r\n#SWLIST_START\r\n";
  const std::string rest =
      "\r\n#SWLIST_END\r\n#KEYLIST_START\r\nk\tv\r\n#KEYLIST_END\r\n#TAIL_START\r\nx\ty\r\n#TAIL_END\r\n";
  const uint64_t hole = (uint64_t{1} << 32) + 12345;
  {
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
    out << head;
    out.seekp(static_cast<std::streamoff>(head.size() + hole));
    out << rest;
    ASSERT_TRUE(out.good());
  }
  const int64_t restAt = static_cast<int64_t>(head.size() + hole);
  const int64_t keysStart =
      restAt + static_cast<int64_t>(std::string("\r\n#SWLIST_END\r\n#KEYLIST_START\r\n").size());
  ScanFile f;
  ASSERT_TRUE(f.loadSome(path, {false, false, true, true}));
  EXPECT_EQ(f.list.sectionStart(), static_cast<int64_t>(head.size()));
  EXPECT_EQ(f.list.sectionEnd(), restAt + 15);
  EXPECT_EQ(f.keys.sectionStart(), keysStart);
  EXPECT_EQ(f.tail.sectionEnd(), restAt + static_cast<int64_t>(rest.size()));
  ASSERT_EQ(f.keys.rowCount(), 1);
  EXPECT_EQ(f.keys.rowText(0), "k\tv");
  ASSERT_EQ(f.tail.rowCount(), 1);
  EXPECT_EQ(f.tail.rowText(0), "x\ty");

  auto text = std::make_shared<std::string>(16000000, 'x');
  MultiTable big("#BIG", "A");
  MultiTable after("#AFTER", "A");
  after.addRowText("z", "\t");
  uint64_t rowBytes = 0;
  for (int i = 0; rowBytes <= (uint64_t{1} << 31) + 1000; ++i) {
    ASSERT_EQ(big.addBufferLine(text, *text), i);
    rowBytes += text->size() + 2;
  }
  struct Tail {
    uint64_t bytes = 0;
    std::string last;
  } sink;
  TextStream stream(
      [](void* target, std::string_view bytes) {
        auto* t = static_cast<Tail*>(target);
        t->bytes += bytes.size();
        t->last = std::string(bytes.substr(bytes.size() > 64 ? bytes.size() - 64 : 0));
        return true;
      },
      &sink);
  writeSections(stream, {&big, &after}, true);
  ASSERT_TRUE(stream.flush());
  const int64_t bigStart = static_cast<int64_t>(std::string("#BIG_START\r\n").size());
  EXPECT_EQ(big.sectionStart(), bigStart);
  const int64_t bigEnd = bigStart + static_cast<int64_t>(rowBytes) + 10;
  EXPECT_EQ(big.sectionEnd(), bigEnd);
  EXPECT_EQ(after.sectionStart(), bigEnd + 14);
  EXPECT_EQ(after.sectionEnd(), bigEnd + 14 + 3 + 12);
  EXPECT_EQ(sink.bytes, static_cast<uint64_t>(after.sectionEnd()));
  EXPECT_EQ(sink.last.substr(sink.last.size() - 29), "#AFTER_START\r\nz\r\n#AFTER_END\r\n");
}

TEST(SectionReaders, PartialReadWhosePositionedReadFailsReadsTheWholeFile) {
  TempDir dir;
  const std::string path = dir.file("f.ipt");
  writeFile(path, inserted(kGood, "#SWLIST_END", "refused\r\n"));
  ScanFile full;
  ASSERT_TRUE(full.load(path));
  // The scan opens the file first; the second open is the positioned read's.
  platform::injectFileFault(platform::FileStep::Open, "f.ipt", 2);
  ScanFile part;
  LogCapture log;
  ASSERT_TRUE(part.loadSome(path, {true, true, false, false}));
  platform::clearFileFaults();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : refused",
                                                   "IPT SWLIST INSERT FALE : refused"}));
  expectSameTable(full.header, part.header);
  expectSameTable(full.list, part.list);
}

}  // namespace
