/*
 * Builds results in memory, has ReportPages turn them into HTML files in a temporary folder and
 * looks for exact pieces of markup in the text read back. Result and program make the data, page
 * writes one kind of page and returns its bytes, and count tells how often a piece occurs. The
 * tests cover totals and shares, escaping of names, splitting the usage-per-PC page into parts
 * with an index, and what remains when a file or folder cannot be written. Since markup is
 * compared literally, a change in attributes or spacing on a page shows up here as well. Injected
 * file faults outlive the call they are meant for, so the tests that set them also clear them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "core/AppUtil.h"
#include "core/Logger.h"
#include "platform/Files.h"
#include "report/ReportPages.h"
#include "result/RstFile.h"

using testing_support::exists;
using testing_support::ko;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

// A result in memory: program rows of twelve cells, PCs, history rows of five.
struct Result {
  RstFile rst;
  // User row i becomes PCi of group Gi, so a history row, which starts with program index and PC
  // index, can be matched by eye to a block on the page. Neither index is checked against the
  // lists here, and several tests use ones that point past the end.
  Result(const std::vector<std::string>& sw, int pcs, const std::vector<std::string>& history) {
    for (const auto& s : sw) EXPECT_GE(rst.swList().addRowText(s, "\t"), 0) << s;
    for (int i = 0; i < pcs; ++i)
      rst.userInfo().addRowText("G" + std::to_string(i) + "\tPC" + std::to_string(i) + "\tU" +
                                    std::to_string(i) + "\tcpu\tos\t1\t-",
                                "\t");
    for (const auto& h : history) EXPECT_GE(rst.history().addRowText(h, "\t"), 0) << h;
  }
};

// A program row with its names, counts and price.
std::string program(const std::string& status, const std::string& product, const std::string& install,
                    const std::string& licensed = "0", const std::string& price = "0",
                    const std::string& company = "Co") {
  // A status of 0 makes the row a suite, listed once per PC, and 1 a program listed for each
  // history row. The install count is written twice, in the eighth and the eleventh of the twelve
  // cells.
  return "7\t" + status + "\t1\t" + company + "\t" + product + "\t1\tp.exe\t" + install + "\t" + licensed +
         "\t" + price + "\t" + install + "\tN";
}

// The search moves on by one character and not by the length of the piece, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1)) ++n;
  return n;
}

class ReportPagesTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Writes the page into the test's folder, replacing an earlier one of the same kind, and returns
  // its bytes. The path is checked on the way, so each test that uses this also checks the file
  // name.
  std::string page(RstFile& rst, ReportPage which) {
    ReportPages pages(rst, dir.path());
    const std::string path = pages.makePage(which);
    EXPECT_EQ(path, testing_support::nativePath(dir.path() + "/" + codepage_name(which)));
    return readFile(path);
  }
  static std::string codepage_name(ReportPage which) {
    switch (which) {
      case ReportPage::kCheckTable:
        return "SW 점검결과 확인표.html";
      case ReportPage::kCheckTableWithPrices:
        return "SW 점검결과 확인표(소비자가포함).html";
      case ReportPage::kSwUsage:
        return "SW별 사용현황.html";
      // The default stands for the usage-per-PC page, so page() suits the four kinds named in
      // these tests; the groups page would be expected under the wrong name.
      default:
        return "PC별 사용현황.html";
    }
  }
};

// History indexes programs and PCs from zero. PC0 has two suite rows that become one line and two
// tool rows that stay two, which makes 3. PC2 has the tool and the missing program 9, which makes
// 2.
TEST_F(ReportPagesTest, UsagePerPcListsSuitesOncePerPcAndSkipsPcsWithoutPrograms) {
  Result r({program("0", "Suite", "1"), program("1", "Tool", "2")}, 3,
           {"0\t0\ta\tC:\\A\tN", "0\t0\tb\tC:\\B\tN", "1\t0\tt\tC:\\T\tN", "1\t0\tt2\tC:\\T\tN",
            "1\t2\tt\tC:\\T\tN", "1\t7\tt\tC:\\T\tN", "9\t2\tx\tC:\\X\tN"});
  const std::string text = page(r.rst, ReportPage::kPcUsage);
  EXPECT_EQ(text.rfind("<html><head><title>", 0), 0u);
  // PC0: the suite once and the tool twice; PC1 nothing; PC2 the tool and a
  // program row that does not exist; the history row of PC 7 is not reported.
  EXPECT_NE(text.find("rowspan='3'>PC0<br>(G0)</td>"), std::string::npos);
  EXPECT_EQ(text.find("PC1<br>"), std::string::npos);
  EXPECT_NE(text.find("rowspan='2'>PC2<br>(G2)</td>"), std::string::npos);
  // Only the first line of a PC's block carries cell widths. The suite leads PC0's block and is
  // searched for with its width; the two plain Tool cells are the rest of that block, while PC2's
  // Tool leads its own block and is not among them.
  EXPECT_EQ(count(text, "<td width='35%' align='center'>Suite</td>"), 1u);
  EXPECT_EQ(count(text, "<td align='center'>Tool</td>"), 2u);
  // Both cells belong to the single line for program 9, which still counts towards the total of 5.
  EXPECT_EQ(count(text, "<td align='center'>ERROR : NULL</td>"), 2u);
  EXPECT_NE(text.find(ko("<b>합 계 : 3 개</b>")), std::string::npos);
  EXPECT_NE(text.find(ko("class='total'>총 합계 : 5 개</td>  </tr></table></center></body></html>")),
            std::string::npos);
}

TEST_F(ReportPagesTest, UsagePerPcWithoutPcsHasOnlyItsFrame) {
  // The history row names PC 0, which is not in the empty list, so it adds neither a block nor
  // anything to the total.
  Result r({program("1", "Tool", "2")}, 0, {"0\t0\tt\tC:\\T\tN"});
  const std::string text = page(r.rst, ReportPage::kPcUsage);
  EXPECT_EQ(count(text, "bordercolorlight='black'>"), 0u);  // no PC block
  EXPECT_NE(text.find(ko("총 합계 : 0 개")), std::string::npos);
}

TEST_F(ReportPagesTest, UsagePerProgramCountsEveryRow) {
  Result r({program("1", "A", "1"), program("1", "B", "2"), program("1", "C", "3"), program("1", "D", "0"),
            program("1", "E", "-")},
           3, {});
  r.rst.swList().setCell(1, "DB_ID", "0");  // an operating system: remark "OS"
  r.rst.swList().setCell(2, "GUBUN", "2");  // a Mac program: remark "MAC"
  const std::string text = page(r.rst, ReportPage::kSwUsage);
  EXPECT_EQ(text.rfind(ko("<html><head><title>SW별 사용현황 - Quorvanta</title>"), 0), 0u);
  // The kinds are the five rows, including D with no install. The copies are 1 + 2 + 3 + 0 - 1 =
  // 5, because the dash of E is read as -1.
  EXPECT_NE(text.find(ko("총 3대 PC 5종 SW 5개")), std::string::npos);
  EXPECT_NE(text.find("<td width='15%' align='center'>-1</td>"), std::string::npos);
  EXPECT_NE(text.find("<td width='10%' align='center'>OS</td>"), std::string::npos);
  EXPECT_NE(text.find("<td width='10%' align='center'>MAC</td>"), std::string::npos);
  // The blank remarks are those of A, D and E; B and C got theirs from the cells set above.
  EXPECT_EQ(count(text, "<td width='10%' align='center'>&nbsp;</td>"), 3u);
}

// The licensed share is cut down to a whole percent and the illegal share is the rest to 100: 1 of
// 3 gives 33 and 67, where cutting both would give 66. Without any installs there is nothing to
// divide by and both are 0, not 0 and 100.
TEST_F(ReportPagesTest, ConfirmationTableShares) {
  const struct {
    const char* label;
    std::vector<std::string> sw;
    const char* totals;  // I, L, I - L
    const char* licensedShare;
    const char* illegalShare;
  } cases[] = {
      {"3/1 and 2/2", {program("1", "A", "3", "1"), program("1", "B", "2", "2")}, "532", "60", "40"},
      {"nothing licensed", {program("1", "A", "3", "0")}, "303", "0", "100"},
      {"truncated share",
       {program("1", "A", "1", "1"), program("1", "B", "1"), program("1", "C", "1")},
       "312",
       "33",
       "67"},
      {"no rows", {}, "000", "0", "0"},
  };
  for (const auto& c : cases) {
    Result r(c.sw, 2, {});
    const std::string text = page(r.rst, ReportPage::kCheckTable);
    std::string totals;
    // Each character of the string is one total cell, so the cases must keep installed, licensed
    // and difference to single digits: "532" is 5 installed, 3 licensed, 2 over.
    for (char t : std::string(c.totals))
      totals += "    <td align='center'><b>" + std::string(1, t) + "</b></td>";
    EXPECT_NE(text.find(totals), std::string::npos) << c.label;
    const std::string share = "    <td align='center' class='comment'><b>%s％</b></td>";
    auto shareOf = [&share](const char* n) {
      std::string s = share;
      // The placeholder is filled in a copy, so the pattern is whole for the next call. The text
      // is converted by ko last because the percent sign is a full-width character.
      return ko(s.replace(s.find("%s"), 2, n));
    };
    // Both shares are sought as one string up to the end of the table, which fixes their order and
    // keeps a like number elsewhere on the page from matching.
    EXPECT_NE(text.find(shareOf(c.licensedShare) + shareOf(c.illegalShare) + "  </tr></table>"),
              std::string::npos)
        << c.label;
    // The mark opens the remark about prices, which belongs to the variant with prices.
    EXPECT_EQ(text.find(ko("※")), std::string::npos) << c.label;
    EXPECT_NE(text.find(ko("<td width='8%' height='50' align='center'>번호</td>")), std::string::npos)
        << c.label;
  }
}

// The amount is price times copies without a licence, not price times installs. A has 2 such
// copies at 150,000, which gives 300,000.
TEST_F(ReportPagesTest, ConfirmationTableWithPricesShowsMoney) {
  Result r({program("1", "A", "2", "0", "150000"), program("1", "B", "1", "0", "1234567"),
            program("1", "C", "3", "2", "999"), program("1", "D", "150", "0", "-")},
           1, {});
  const std::string text = page(r.rst, ReportPage::kCheckTableWithPrices);
  auto money = [](const char* m) {
    return "<td width='10%' align='right' style='font-size:8pt'>" + std::string(m) + "&nbsp;</td>";
  };
  EXPECT_NE(text.find(money("150,000") + "    " + money("300,000")), std::string::npos);
  EXPECT_NE(text.find(money("1,234,567") + "    " + money("1,234,567")), std::string::npos);
  // C has 3 installs and 2 licences, so just one copy is charged.
  EXPECT_NE(text.find(money("999") + "    " + money("999")), std::string::npos);
  // A price that is no number counts as -1, so the amount is minus the copies.
  EXPECT_NE(text.find(money("-1") + "    " + money("-150")), std::string::npos);
  // The sum takes in the negative amount too: 300,000 + 1,234,567 + 999 - 150 = 1,535,416.
  EXPECT_NE(text.find("<td colspan='2' align='center'><b>1,535,416</b></td>"), std::string::npos);
  EXPECT_NE(text.find(ko("※ 프로그램의 가격은")), std::string::npos);
}

TEST_F(ReportPagesTest, NamesFromTheFilesCannotAddMarkup) {
  // The history row is needed because the usage-per-PC page names a program only where a PC has
  // it; without it the checks for escaped text would fail on that page.
  Result r({program("1", "<script>alert(1)</script>", "1", "0", "0", "A&B \"Co\" 'x'")}, 1,
           {"0\t0\tp\tC:\\P\tN"});
  r.rst.userInfo().setCell(0, "PC_NAME", "<b>pc</b>");
  r.rst.baseInfo().addRowText(
      "-\t-\t-\t-\t-\t-\t-\t-\t-\t<i>dept</i>\t-\tKim\t-\t-\tIT & Co\t-\t1\t-\t-\t-\t0", "\t");
  for (ReportPage p : {ReportPage::kCheckTable, ReportPage::kCheckTableWithPrices, ReportPage::kSwUsage,
                       ReportPage::kPcUsage}) {
    const std::string text = page(r.rst, p);
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    // The pages use bold tags themselves, so the search includes the first letters of the PC name.
    EXPECT_EQ(text.find("<b>pc"), std::string::npos);
    EXPECT_NE(text.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(text.find("A&amp;B &quot;Co&quot; &#39;x&#39;"), std::string::npos);
  }
  const std::string check = page(r.rst, ReportPage::kCheckTable);
  EXPECT_NE(check.find("<td width='200'>&lt;i&gt;dept&lt;/i&gt;</td>"), std::string::npos);
  EXPECT_NE(check.find("<td>Kim</td>"), std::string::npos);
  EXPECT_NE(check.find("<td>IT &amp; Co</td>"), std::string::npos);
  EXPECT_EQ(count(check, "<td>&nbsp;</td>"), 2u);  // the dash of IDENTIFIER_NAME and the fixed cell
  EXPECT_NE(check.find(ko("<b>20　　년　　　월　　　일</b>")), std::string::npos);
  // Only a cell that is exactly one dash is blanked, with as many non-breaking spaces as asked
  // for; other text, even two dashes, passes through unchanged.
  EXPECT_EQ(dashToNbsp("-", 3), "&nbsp;&nbsp;&nbsp;");
  EXPECT_EQ(dashToNbsp("--", 1), "--");
}

// With no base information row at all, the cells are blank and do not show the ERROR text that a
// missing program gets on the usage page.
TEST_F(ReportPagesTest, SignatureBlockOfAResultWithoutParticularsIsBlank) {
  Result r({program("1", "A", "1")}, 1, {});
  const std::string check = page(r.rst, ReportPage::kCheckTable);
  EXPECT_NE(check.find("<td width='200'>&nbsp;</td>"), std::string::npos);
  EXPECT_EQ(check.find("ERROR"), std::string::npos);
}

TEST_F(ReportPagesTest, PagesAreReplacedAndFailuresWriteNothing) {
  TempHome home;
  Result r({program("1", "A", "1")}, 1, {});
  // Without a folder argument the pages go to CheckOut/RST below the home folder, which is why the
  // temporary home has to be set up first.
  ReportPages pages(r.rst);
  EXPECT_EQ(pages.folder(), testing_support::nativePath(home.path() + "/CheckOut/RST"));
  // The folder is made by hand just so that an old page can be put there before the new one is
  // written.
  ASSERT_TRUE(AppUtil::createFolder(home.path() + "/CheckOut/RST"));
  writeFile(home.path() + "/CheckOut/RST/SW별 사용현황.html", "old");
  const std::string path = pages.makeSwUsagePage();
  EXPECT_EQ(path, testing_support::nativePath(home.path() + "/CheckOut/RST/SW별 사용현황.html"));
  EXPECT_NE(readFile(path), "old");
  // Page numbers run from 0 to kReportPageCount - 1; one outside that range gives an empty path.
  EXPECT_EQ(pages.makePage(kReportPageCount), "");
  EXPECT_EQ(pages.makePage(-1), "");

  // A file stands where the folder should be.
  writeFile(dir.file("taken"), "");
  // The path is taken by a plain file, so the page cannot be created inside it. The empty return
  // value comes with a reason in error().
  ReportPages blocked(r.rst, dir.file("taken"));
  EXPECT_EQ(blocked.makePcUsagePage(), "");
  EXPECT_FALSE(blocked.error().empty());
  // The folder cannot be made below a file.
  ReportPages nowhere(r.rst, dir.file("taken/sub"));
  EXPECT_EQ(nowhere.makeCheckTablePage(true), "");
  // When the folder itself cannot be made, error() stays empty, unlike above. A caller has to go
  // by the empty path to notice failure, not by the error text.
  EXPECT_TRUE(nowhere.error().empty());
  EXPECT_FALSE(exists(dir.file("taken/sub")));
}

TEST_F(ReportPagesTest, UsagePerPcEscapesUserAndGroupNames) {
  // The PC needs at least one program, or its block, and with it the user and group names, would
  // be left out.
  Result r({program("1", "A", "1")}, 1, {"0\t0\tp\tC:\\P\tN"});
  r.rst.userInfo().setCell(0, "USER_NAME", "<u>kim</u>");
  r.rst.userInfo().setCell(0, "GROUP_NAME", "R&D <g>");
  const std::string text = page(r.rst, ReportPage::kPcUsage);
  EXPECT_EQ(text.find("<u>kim"), std::string::npos);
  EXPECT_EQ(text.find("<g>"), std::string::npos);
  EXPECT_NE(text.find("&lt;u&gt;kim&lt;/u&gt;"), std::string::npos);
  EXPECT_NE(text.find("(R&amp;D &lt;g&gt;)"), std::string::npos);
}

// The usage-per-PC page split at every part size: the whole range is the
// page itself, the parts share its head and frame, and their PC blocks in
// order are the whole page's blocks; each closing totals its own part.
TEST_F(ReportPagesTest, UsagePerPcInPartsMakesUpTheWholePage) {
  // PC0 the suite twice and a tool, PC1 nothing, PC2 a tool, PC3 a missing
  // program, PC4 the suite; a history row of a PC that does not exist.
  Result r({program("0", "Suite", "1"), program("1", "Tool", "2")}, 5,
           {"0\t0\ta\tC:\\A\tN", "0\t0\tb\tC:\\B\tN", "1\t0\tt\tC:\\T\tN", "1\t2\tt\tC:\\T\tN",
            "1\t3\tt\tC:\\T\tN", "9\t3\tx\tC:\\X\tN", "0\t4\ta\tC:\\A\tN", "0\t9\ta\tC:\\A\tN"});
  const std::string whole = page(r.rst, ReportPage::kPcUsage);
  ReportPages pages(r.rst, dir.path());
  EXPECT_EQ(pages.pcCount(), 5);
  // A range that covers all PCs gives the same bytes as the page. A count beyond the end stops at
  // the last PC, and a negative start begins at the first.
  EXPECT_EQ(pages.pcUsageText(0, 5), whole);
  EXPECT_EQ(pages.pcUsageText(0, 1 << 30), whole);
  EXPECT_EQ(pages.pcUsageText(-3, 1000), whole);
  // A part that covers everything takes the page's ordinary name, with no range in it.
  const std::string wholePath = pages.makePcUsagePart(0, 5);
  EXPECT_EQ(wholePath, testing_support::nativePath(dir.path() + "/PC별 사용현황.html"));
  EXPECT_EQ(readFile(wholePath), whole);

  // The blocks lie between the head's spacer table and the closing.
  const std::string headEnd = "\t<tr><td align='center' height='5' colspan='4'> </td></tr></table>";
  const std::string closeStart = "<br><table width='100%' cellspacing='0' cellpadding='0' style='border";
  // Cuts a page into head, PC blocks and closing. The closing is searched for from the end, since
  // it is the last thing on the page. Results go out through references because ASSERT macros need
  // a function that returns nothing.
  auto split = [&](const std::string& text, std::string& head, std::string& blocks, std::string& close) {
    const size_t h = text.find(headEnd), c = text.rfind(closeStart);
    ASSERT_NE(h, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    head = text.substr(0, h + headEnd.size());
    blocks = text.substr(h + headEnd.size(), c - h - headEnd.size());
    close = text.substr(c);
  };
  std::string wholeHead, wholeBlocks, wholeClose;
  split(whole, wholeHead, wholeBlocks, wholeClose);
  ASSERT_EQ(count(wholeBlocks, "<br>("), 4u);  // PC1 has no block

  // Sizes 1 to 6 cover a part holding only PC1, which has no block, uneven last parts, and a size
  // larger than the five PCs. With size 2 the parts start at PC0, PC2 and PC4.
  for (int size = 1; size <= 6; ++size) {
    SCOPED_TRACE("parts of " + std::to_string(size));
    std::string joined;
    for (int first = 0; first < 5; first += size) {
      std::string head, blocks, close;
      split(pages.pcUsageText(first, size), head, blocks, close);
      EXPECT_EQ(head, wholeHead);
      joined += blocks;
      long long total = 0;
      // Adds up the totals printed in the blocks; atoll stops at the blank after the number. For
      // PC2 and PC3 that is 1 + 2 = 3, which the closing of that part must show.
      for (size_t at = blocks.find(ko("합 계 : ")); at != std::string::npos;
           at = blocks.find(ko("합 계 : "), at + 1))
        total += std::atoll(blocks.c_str() + at + ko("합 계 : ").size());
      EXPECT_NE(close.find(ko("총 합계 : ") + std::to_string(total) + ko(" 개")), std::string::npos);
    }
    // Joined in order, the parts must neither lose nor repeat a block, whatever the size.
    EXPECT_EQ(joined, wholeBlocks);
  }
  // A part holds its PCs only; a range past the end has the frame alone.
  const std::string part = pages.pcUsageText(2, 2);
  EXPECT_NE(part.find("PC2<br>(G2)"), std::string::npos);
  EXPECT_NE(part.find("PC3<br>(G3)"), std::string::npos);
  EXPECT_EQ(part.find("PC0<br>"), std::string::npos);
  EXPECT_EQ(part.find("PC4<br>"), std::string::npos);
  // A start equal to the number of PCs is past the end and gives the same bytes as an empty range.
  EXPECT_EQ(pages.pcUsageText(5, 3), pages.pcUsageText(0, 0));
  EXPECT_EQ(count(pages.pcUsageText(0, 0), "rowspan="), 0u);
  EXPECT_NE(pages.pcUsageText(0, 0).find(ko("총 합계 : 0 개")), std::string::npos);
}

// Above the part size the usage-per-PC page is written as its parts and an
// index page under its own name that links them (relative, percent-encoded
// UTF-8) with each part's total; at or below it, the one page as before.
TEST_F(ReportPagesTest, UsagePerPcOfALargeResultIsAnIndexOfParts) {
  Result r({program("0", "Suite", "1"), program("1", "Tool", "2")}, 5,
           {"0\t0\ta\tC:\\A\tN", "0\t0\tb\tC:\\B\tN", "1\t0\tt\tC:\\T\tN", "1\t2\tt\tC:\\T\tN",
            "0\t4\ta\tC:\\A\tN", "1\t4\tt\tC:\\T\tN"});
  const std::string whole = page(r.rst, ReportPage::kPcUsage);
  ReportPages pages(r.rst, dir.path());
  const std::string wholePath = testing_support::nativePath(dir.path() + "/PC별 사용현황.html");
  std::vector<std::string> parts;
  // Size 0 means no splitting. With five PCs, sizes 5 and 6 still fit in a single page, so no
  // parts are reported.
  for (int size : {0, 5, 6}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(pages.makePcUsagePages(size, parts), wholePath);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(readFile(wholePath), whole);
  }

  // The path returned is that of the index, which takes the place of the whole page written
  // before; the parts are handed back in the vector.
  ASSERT_EQ(pages.makePcUsagePages(2, parts), wholePath);
  // File names count PCs from 1 while pcUsageText counts from 0: the part starting at 2 is named
  // 3-4. The last part holds one PC and is named 5-5.
  const std::vector<std::string> names = {"PC별 사용현황 (PC 1-2).html", "PC별 사용현황 (PC 3-4).html",
                                          "PC별 사용현황 (PC 5-5).html"};
  ASSERT_EQ(parts.size(), names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(parts[k], testing_support::nativePath(dir.path() + "/" + names[k]));
    EXPECT_EQ(readFile(parts[k]), pages.pcUsageText(static_cast<int>(k) * 2, 2));
  }
  const std::string index = readFile(wholePath);
  // The page's head and title, then the parts' table.
  const std::string title =
      ko("&nbsp;PC별 사용현황&nbsp;</td></tr>      </table>    </td>  </tr></table><br>");
  ASSERT_NE(whole.find(title), std::string::npos);
  // The index has to begin with the very bytes of the whole page, up to and including the title.
  const size_t headSize = whole.find(title) + title.size();
  EXPECT_EQ(index.substr(0, headSize), whole.substr(0, headSize));
  // Hangul and blanks are percent-encoded as UTF-8 bytes, while the parentheses stay as they are.
  // No folder is part of the link, so the pages can be moved together.
  const std::string link = "<a href='PC%EB%B3%84%20%EC%82%AC%EC%9A%A9%ED%98%84%ED%99%A9%20(PC%20";
  // PC0 lists the suite once and the tool (2), PC2 the tool (1), PC4 both (2).
  for (const std::string& line :
       {link +
            "1-2).html'>PC 1-2</a></td>    <td width='25%' align='center'>2</td>    <td width='25%' "
            "align='center'>" +
            ko("2 개") + "</td>",
        link +
            "3-4).html'>PC 3-4</a></td>    <td width='25%' align='center'>2</td>    <td width='25%' "
            "align='center'>" +
            ko("1 개") + "</td>",
        link +
            "5-5).html'>PC 5-5</a></td>    <td width='25%' align='center'>1</td>    <td width='25%' "
            "align='center'>" +
            ko("2 개") + "</td>"})
    EXPECT_NE(index.find(line), std::string::npos) << line;
  // The index shows the sum over the parts, 2 + 1 + 2, which equals the total of the undivided
  // page.
  EXPECT_NE(index.find(ko("총 합계 : 5 개")), std::string::npos);
  EXPECT_NE(whole.find(ko("총 합계 : 5 개")), std::string::npos);
  // No PC block may end up in the index; rowspan occurs in those blocks.
  EXPECT_EQ(index.find("rowspan="), std::string::npos);

  // A part that cannot be written: no index, the reason told.
  platform::injectFileFault(platform::FileStep::Create, "(PC 3-4)");
  EXPECT_EQ(pages.makePcUsagePages(2, parts), "");
  EXPECT_FALSE(pages.error().empty());
  // The checks above use EXPECT and not ASSERT, so this line is reached even if they fail and the
  // fault does not carry over into other tests.
  platform::clearFileFaults();
}

TEST_F(ReportPagesTest, AUsagePartIsWrittenUnderItsRange) {
  Result r({program("1", "Tool", "2")}, 3, {"0\t0\tt\tC:\\T\tN", "0\t2\tt\tC:\\T\tN"});
  ReportPages pages(r.rst, dir.path());
  // The count of 500 is cut to the one PC left from index 2, and the name shows the range actually
  // written, 3-3.
  const std::string path = pages.makePcUsagePart(2, 500);
  EXPECT_EQ(path, testing_support::nativePath(dir.path() + "/PC별 사용현황 (PC 3-3).html"));
  EXPECT_EQ(readFile(path), pages.pcUsageText(2, 1));
  // Writing one part must not create the page that stands for the whole result.
  EXPECT_FALSE(exists(dir.file("PC별 사용현황.html")));
  // A file stands where the folder should be.
  writeFile(dir.file("taken"), "");
  ReportPages blocked(r.rst, dir.file("taken"));
  EXPECT_EQ(blocked.makePcUsagePart(0, 1), "");
  EXPECT_FALSE(blocked.error().empty());
}

}  // namespace

namespace {

// Pages larger than the write buffer are written in pieces: the file holds the
// same bytes as the preview, and a write that fails part way leaves the old
// page and says why.
TEST_F(ReportPagesTest, LargePagesAreWrittenInPiecesAndAFailedWriteKeepsTheOldPage) {
  std::vector<std::string> history;
  const int pcs = 6000;
  for (int u = 0; u < pcs; ++u)
    for (int s : {0, 1}) history.push_back(std::to_string(s) + "\t" + std::to_string(u) + "\tp\tC:\\P\tN");
  // Though last in the history, this row belongs to PC0, the first block, so rows have to be
  // gathered by PC and not taken in file order.
  history.push_back("5\t0\tp\tC:\\P\tN");  // a program the result does not hold
  Result r({program("1", "A<1>", "6000"), program("0", "Suite", "6000", "0", "0", "S&Co")}, pcs, history);
  const std::string text = page(r.rst, ReportPage::kPcUsage);
  // The size is checked because a small page would fit the buffer and leave writing in pieces
  // untested; the bound is 2 MiB.
  EXPECT_GT(text.size(), size_t{2} << 20);
  EXPECT_EQ(count(text, "A&lt;1&gt;"), static_cast<size_t>(pcs));
  EXPECT_EQ(count(text, "S&amp;Co"), static_cast<size_t>(pcs));
  // One missing program fills two cells, company and product.
  EXPECT_EQ(count(text, "ERROR : NULL"), 2u);

  const std::string path = dir.path() + "/" + codepage_name(ReportPage::kPcUsage);
  // Replaces the page just made by known content, so that its survival can be seen after the
  // failed write.
  writeFile(path, "old");
  platform::injectFileFault(platform::FileStep::Write, "PC", 1);
  // Capturing has to begin before the failing call, whose one log line is checked at the end.
  LogCapture log;
  ReportPages pages(r.rst, dir.path());
  EXPECT_EQ(pages.makePcUsagePage(), "");
  platform::clearFileFaults();
  EXPECT_FALSE(pages.error().empty());
  // The old content is intact although writing had started, so a new page may take the old one's
  // place only once it is complete.
  EXPECT_EQ(readFile(path), "old");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("REPORT CREATE FAIL : ", 0), 0u) << log.lines()[0];
}

}  // namespace
