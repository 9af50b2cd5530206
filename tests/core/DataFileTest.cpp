/*
 * Checks how a sectioned data file is written, read back and refused, using a small file kind made
 * of one single-row section and two lists. Loading goes from the file through the markers into the
 * tables, and a damaged file leaves no rows behind. Saving must either replace the target whole or
 * leave the old one untouched, with no temporary file in the folder. Failures are seen in two
 * ways, by the returned bool and by the exact log lines that a LogCapture collects, so the capture
 * has to exist before the call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/DataFile.h"
#include "core/Logger.h"
#include "platform/Platform.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A file kind with a one-row section and two list sections, as the audit,
// totals and result files are built.
class SampleFile : public DataFile {
 public:
  SingleRowTable header{"#HEADER", "Ver\tTime"};
  MultiTable list{"#SWLIST", "A\tB\tC"};
  MultiTable keys{"#KEYLIST", "K\tV"};
  bool load(const std::string& path) override { return readStream(path, "IPT", false); }
  bool save(const std::string& path) override { return writeStream(path, "IPT"); }
  bool update() override { return true; }
  DataTable* table(std::string_view name) override {
    for (DataTable* t : sections())
      if (t->name() == name) return t;
    // An unknown section name gives null, which a caller has to test for.
    return nullptr;
  }
  std::vector<DataTable*> sections() override { return {&header, &list, &keys}; }
};

// The second list row has an empty middle cell on purpose: it is read as a cell of its own, so the
// row still has three. The last section has markers but no rows, which is a sound file.
const char* const kGood =
    "#HEADER_START\r\n1\t20070313_140509\r\n#HEADER_END\r\n"
    "#SWLIST_START\r\na\tb\tc\r\nd\t\tf\r\n#SWLIST_END\r\n"
    "#KEYLIST_START\r\n#KEYLIST_END\r\n";

// A row at the longest that a row held as one text takes, one byte under
// and one over, with either line end, in a section large enough to be kept
// as its lines: each reads back whole (the one over the other way).
TEST(SectionedFile, RowsAtTheLongestHeldTextReadBackWhole) {
  TempDir dir;
  // This is 16777215, the largest number that 24 bits hold.
  constexpr size_t kLongest = (size_t{1} << 24) - 1;  // a row's text in 24 bits
  for (const char* end : {"\n", "\r\n"}) {
    for (size_t size : {kLongest - 1, kLongest, kLongest + 1}) {
      SCOPED_TRACE(std::to_string(size) + (end[0] == '\r' ? " CR LF" : " LF"));
      // "a\tb\t" takes 4 bytes, so the filler is 4 shorter and the whole row is exactly size bytes
      // long without its line end.
      const std::string big = "a\tb\t" + std::string(size - 4, 'c');
      std::string text = "#HEADER_START\r\n1\tt\r\n#HEADER_END\r\n#SWLIST_START\r\n";
      text += big + end;
      // These short rows make the section large. The last of them sits at index 8000 behind the
      // long row and holds "7999", so finding it there shows that no row was lost or split.
      for (int i = 0; i < 8000; ++i) text += "x\ty\t" + std::to_string(i) + end;
      text += "#SWLIST_END\r\n#KEYLIST_START\r\n#KEYLIST_END\r\n";
      writeFile(dir.file("big.ipt"), text);
      SampleFile f;
      LogCapture log;
      ASSERT_TRUE(f.load(dir.file("big.ipt")));
      EXPECT_TRUE(log.lines().empty());
      ASSERT_EQ(f.list.rowCount(), 8001);
      EXPECT_EQ(f.list.cellView(0, 2).size(), size - 4);
      EXPECT_EQ(f.list.rowText(0).size(), size);
      EXPECT_EQ(f.list.cell(8000, "C"), "7999");
    }
  }
}

TEST(SectionedFile, WritesExactBytesAndReadsThemBack) {
  TempDir dir;
  SampleFile f;
  f.header.addRowText("1\t20070313_140509", "\t");
  f.list.addRow({"a", "b", "c"});
  f.list.addRow({"d", "-", "f"});
  ASSERT_TRUE(f.save(dir.file("x.ipt")));
  std::string expected = std::string(kGood);
  // The file is written from "-" and not from an empty cell, so the sample text is adjusted at
  // this one place before the bytes are compared.
  size_t dash = expected.find("d\t\tf");
  expected.replace(dash, 4, "d\t-\tf");
  EXPECT_EQ(readFile(dir.file("x.ipt")), expected);
  EXPECT_TRUE(f.isLoaded());
  // Places are the byte positions just after the marker lines.
  EXPECT_EQ(f.header.sectionStart(), static_cast<int>(std::string("#HEADER_START\r\n").size()));
  // The last section's end lies behind its end marker, which here is the end of the file, so
  // nothing is left. A position beyond the file would make substr throw.
  EXPECT_EQ(expected.substr(static_cast<size_t>(f.keys.sectionEnd())), "");

  SampleFile g;
  ASSERT_TRUE(g.load(dir.file("x.ipt")));
  EXPECT_EQ(g.header.cell(0, "Time"), "20070313_140509");
  ASSERT_EQ(g.list.rowCount(), 2);
  EXPECT_EQ(g.list.cell(1, "B"), "-");
  EXPECT_EQ(g.keys.rowCount(), 0);
  EXPECT_EQ(g.path(), dir.file("x.ipt"));
}

struct DamageCase {
  const char* label;
  std::string text;
  bool loads;
};

// Removes the first occurrence only, and returns the text unchanged if the piece isn't there.
std::string without(std::string text, const std::string& piece) {
  size_t at = text.find(piece);
  if (at != std::string::npos) text.erase(at, piece.size());
  return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Stepping over the inserted text keeps the loop finite: "\r\r\n" contains "\r\n" again and
    // would otherwise be replaced without end.
    at += to.size();
  }
  return text;
}

// Every section needs both markers, in order and spelled exactly; text outside the sections
// doesn't matter. One fault refuses the whole file.
TEST(SectionedFile, DamageRule) {
  const std::string good = kGood;
  const DamageCase cases[] = {
      {"good", good, true},
      {"end marker missing", without(good, "#KEYLIST_END\r\n"), false},
      {"start marker missing", without(good, "#HEADER_START\r\n"), false},
      {"end before start",
       "#HEADER_START\r\n#HEADER_END\r\n#SWLIST_END\r\n#SWLIST_START\r\n#KEYLIST_START\r\n#KEYLIST_END\r\n",
       false},
      {"marker with a trailing space", replaced(good, "#KEYLIST_END", "#KEYLIST_END "), false},
      {"marker in lower case", replaced(good, "#KEYLIST_START", "#keylist_START"), false},
      {"empty file", "", false},
      {"text outside sections and after the end", "junk\r\n" + good + "more junk\r\n", true},
  };
  TempDir dir;
  for (const auto& c : cases) {
    writeFile(dir.file("f.ipt"), c.text);
    LogCapture log;
    SampleFile f;
    EXPECT_EQ(f.load(dir.file("f.ipt")), c.loads) << c.label;
    if (!c.loads) {
      EXPECT_EQ(log.lines(), std::vector<std::string>{"IPT DAMAGED"}) << c.label;
      // With only the last end marker missing, the list section itself is sound, and yet its two
      // rows must not be kept.
      EXPECT_EQ(f.list.rowCount(), 0) << c.label;
      EXPECT_FALSE(f.isLoaded()) << c.label;
    }
  }
}

// A CR is dropped wherever it stands, even in the middle of a marker, so only the LF ends a line.
// With LF CR the stray CR lands at the start of the next line and must not hide the marker there.
TEST(SectionedFile, LineEndsAndRepeatedMarkers) {
  const std::string good = kGood;
  TempDir dir;
  for (const auto& [label, text] : std::vector<std::pair<std::string, std::string>>{
           {"CR CR LF", replaced(good, "\r\n", "\r\r\n")},
           {"LF alone", replaced(good, "\r\n", "\n")},
           {"LF CR", replaced(good, "\r\n", "\n\r")},
           {"CR inside a marker", replaced(good, "#SWLIST_START", "#SWLIST\r_START")},
           {"no final line end", good.substr(0, good.size() - 2)}}) {
    writeFile(dir.file("f.ipt"), text);
    SampleFile f;
    ASSERT_TRUE(f.load(dir.file("f.ipt"))) << label;
    ASSERT_EQ(f.list.rowCount(), 2) << label;
    // The last cell is the one that would show a CR left over from the line end.
    EXPECT_EQ(f.list.cell(0, "C"), "c") << label;
    EXPECT_EQ(f.header.cell(0, "Ver"), "1") << label;
  }
  // A marker's text inside a row, after a cell's first byte, is no marker.
  writeFile(dir.file("h.ipt"), replaced(good, "a\tb\tc\r\nd\t\tf\r\n", "a\t#SWLIST_END\tc\r\nC#\tb\t#\r\n"));
  SampleFile h;
  ASSERT_TRUE(h.load(dir.file("h.ipt")));
  ASSERT_EQ(h.list.rowCount(), 2);
  // A marker counts only when it is the whole line, so here its text is an ordinary cell.
  EXPECT_EQ(h.list.cell(0, "B"), "#SWLIST_END");
  EXPECT_EQ(h.list.cell(1, "C"), "#");
  // Two start markers: rows are read from after the second one. A one-row
  // section holding two lines keeps the second.
  writeFile(dir.file("g.ipt"),
            "#HEADER_START\r\n1\tfirst\r\n2\tsecond\r\n#HEADER_END\r\n#SWLIST_START\r\nx\ty\tz\r\n"
            "#SWLIST_START\r\na\tb\tc\r\n#SWLIST_END\r\n#KEYLIST_START\r\n#KEYLIST_END\r\n");
  SampleFile g;
  ASSERT_TRUE(g.load(dir.file("g.ipt")));
  EXPECT_EQ(g.header.cell(0, "Time"), "second");
  ASSERT_EQ(g.list.rowCount(), 1);
  EXPECT_EQ(g.list.cell(0, "A"), "a");
}

// Pieces written to a stream, small ones gathered and large ones handed on as
// they stand, arrive in order, and the position counts them all.
TEST(TextStream, WrittenPiecesArriveInOrder) {
  std::string target, want;
  TextStream stream(TextStream::intoString, &target);
  // Odd sizes go through write and even ones through out() and spill(), so both ways are mixed in
  // one stream. The sizes give seven different letters, for example 5 gives "f" and 70001 gives
  // "j", so pieces in the wrong order would show.
  for (size_t size : {size_t{5}, size_t{70001}, size_t{3}, size_t{(2 << 20) + 1}, size_t{40000},
                      size_t{900000}, size_t{1}}) {
    const std::string piece(size, static_cast<char>('a' + size % 26));
    if (size % 2 == 0) {
      stream.out() += piece;
      stream.spill();
    } else {
      ASSERT_TRUE(stream.write(piece));
    }
    want += piece;
    // The position includes bytes that are gathered but not yet handed on, so it must be right
    // before any flush.
    EXPECT_EQ(stream.position(), want.size());
  }
  // The target is complete only after this flush, since the last small piece may still be waiting
  // in the stream.
  ASSERT_TRUE(stream.flush());
  EXPECT_EQ(target, want);
}

TEST(SectionedFile, ARowOfTheWrongWidthIsSkippedWithTwoLogLines) {
  TempDir dir;
  writeFile(dir.file("f.ipt"),
            "#HEADER_START\r\n1\r\n#HEADER_END\r\n#SWLIST_START\r\na\tb\r\nd\te\tf\r\n#SWLIST_END\r\n"
            "#KEYLIST_START\r\nk\tv\r\n#KEYLIST_END\r\n");
  LogCapture log;
  SampleFile f;
  ASSERT_TRUE(f.load(dir.file("f.ipt")));
  EXPECT_EQ(f.list.rowCount(), 1);
  EXPECT_EQ(f.keys.rowCount(), 1);
  // The one-row section treats a short row differently from a list: "1" lacks its second cell, and
  // the cell reads as "-" without a log line.
  EXPECT_EQ(f.header.cell(0, "Time"), "-");
  // The first line comes from the table that refuses the row, the second from the reader that
  // skips it; the order is part of the check.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"MULTI TABLE ADD FALSE : a\tb", "IPT SWLIST INSERT FALE : a\tb"}));
}

TEST(SectionedFile, OpenAndCreateFailuresAreLogged) {
  TempDir dir;
  LogCapture log;
  SampleFile f;
  EXPECT_FALSE(f.load(dir.file("missing.ipt")));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "IPT FILE OPEN FAIL : No such file or directory");
  log.clear();
  EXPECT_FALSE(f.save(dir.file("no/such/folder/x.ipt")));
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with start 0 can match only at the beginning, so this tests the prefix and leaves the
  // system's error text open.
  EXPECT_EQ(log.lines()[0].rfind("IPT CREATE FAIL : ", 0), 0u);
}

// A save that fails at any of its steps (through the file layer's fault
// seam) leaves the old file whole.
TEST(SectionedFile, AFailedSaveStepLeavesTheOldFileWhole) {
  const struct {
    const char* label;
    platform::FileStep step;
    // Zero means that no particular error is expected, and then only the beginning of the log line
    // is compared.
    int err;
  } cases[] = {
      {"temporary file", platform::FileStep::Create, EACCES},
      {"write", platform::FileStep::Write, 0},  // the stream's own error
      {"sync", platform::FileStep::Sync, ENOSPC},
      {"rename", platform::FileStep::Rename, EXDEV},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("x.ipt"), kGood);
    SampleFile f;
    f.list.addRow({"new", "new", "new"});
    platform::injectFileFault(c.step, c.step == platform::FileStep::Sync ? "" : "x.ipt", 1, c.err);
    LogCapture log;
    EXPECT_FALSE(f.save(dir.file("x.ipt"))) << c.label;
    // Faults are cleared before the old file is read back and before the next row sets its own.
    platform::clearFileFaults();
    ASSERT_EQ(log.lines().size(), 1u) << c.label;
    if (c.err != 0)
      EXPECT_EQ(log.lines()[0], "IPT CREATE FAIL : " + platform::errorText(c.err)) << c.label;
    else
      EXPECT_EQ(log.lines()[0].rfind("IPT CREATE FAIL : ", 0), 0u) << log.lines()[0];
    EXPECT_EQ(readFile(dir.file("x.ipt")), kGood) << c.label;
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
    // The one entry is x.ipt itself; a second would be a temporary file left by the failed step.
    EXPECT_EQ(entries, 1) << c.label << ": the temporary file is removed";
  }
}

TEST(SectionedFile, SaveLeavesNoTemporaryFiles) {
  TempDir dir;
  SampleFile f;
  ASSERT_TRUE(f.save(dir.file("x.ipt")));
  // The second save meets an existing file, so replacing is covered as well as creating.
  ASSERT_TRUE(f.save(dir.file("x.ipt")));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
