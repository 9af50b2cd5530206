/*
 * Builds the report pages and puts each into a file of its own. The public makers choose a page or
 * a range of PCs and pass through write(), which creates the folder, opens the file, lets a writer
 * fill a buffered stream and commits only when that writer succeeds. writePage() links a page to
 * the method that produces its text. The usage-per-PC text can also go to a string, through the
 * same stream code as the file. Names are kept in cp949 and converted to the native encoding just
 * before the path is joined.
 */
#include "report/ReportPages.h"

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "report/GroupCounts.h"
#include "report/PageText.h"
#include "result/RstFile.h"

using namespace reportpage;

// Each input byte is looked at once, so the ampersand of an entity already put out is not escaped
// again.
std::string htmlEscape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Only a lone "-" is replaced: "--" or "- " is escaped like other text, and a count of 0 gives an
// empty text.
std::string dashToNbsp(std::string_view value, int count) {
  if (value != "-") return htmlEscape(value);
  std::string out;
  for (int i = 0; i < count; ++i) out += "&nbsp;";
  return out;
}

ReportPages::ReportPages(RstFile& rst, std::string folder)
    : rst_(rst), folder_(folder.empty() ? RstFile::folder() : std::move(folder)) {}

// Defined here since the header only declares GroupTally, and deleting it through the unique_ptr
// needs the complete type.
ReportPages::~ReportPages() = default;

std::string ReportPages::fileName(ReportPage page) {
  switch (page) {
    case ReportPage::kCheckTable:
      return codepage::ko("SW 점검결과 확인표") + ".html";
    case ReportPage::kCheckTableWithPrices:
      return codepage::ko("SW 점검결과 확인표") + codepage::ko("(소비자가포함).html");
    case ReportPage::kSwUsage:
      return codepage::ko("SW별 사용현황.html");
    case ReportPage::kPcUsage:
      return codepage::ko("PC별 사용현황.html");
    case ReportPage::kGroups:
      return codepage::ko("부서별 현황.html");
  }
  return "";
}

bool ReportPages::writePage(ReportPage page, TextStream& stream) const {
  switch (page) {
    case ReportPage::kCheckTable:
      checkTableText(stream, false);
      break;
    case ReportPage::kCheckTableWithPrices:
      checkTableText(stream, true);
      break;
    case ReportPage::kSwUsage:
      swUsageText(stream);
      break;
    case ReportPage::kPcUsage:
      // Passes on the writer's own result, so that a failure keeps the page from being committed.
      return pcUsageText(stream, 0, pcCount());
    case ReportPage::kGroups:
      groupsText(stream);
      break;
  }
  return true;
}

std::string ReportPages::makePcUsagePage() { return write(ReportPage::kPcUsage); }

std::string ReportPages::makePcUsagePart(int firstPc, int pcs) {
  return write(pcPartFileName(firstPc, pcs),
               [&](TextStream& stream) { return pcUsageText(stream, firstPc, pcs); });
}

std::string ReportPages::pcPartFileName(int firstPc, int pcs) const {
  const int all = pcCount();
  // With 1200 PCs, firstPc 1000 and pcs 500 give begin 1000 and end 1200, named "PC 1001-1200".
  const int begin = std::clamp(firstPc, 0, all);
  // The sum is taken in long long because begin plus a very large pcs would overflow an int; a
  // negative pcs counts as 0.
  const int end =
      static_cast<int>(std::min<long long>(static_cast<long long>(begin) + std::max(pcs, 0), all));
  if (begin == 0 && end == all) return fileName(ReportPage::kPcUsage);
  return codepage::ko("PC별 사용현황") + " (PC " + num(begin + 1) + "-" + num(end) + ").html";
}

int ReportPages::pcCount() const { return rst_.userInfo().rowCount(); }

std::string ReportPages::pcUsageText(int firstPc, int pcs) const {
  std::string text;
  TextStream stream(TextStream::intoString, &text);
  if (!pcUsageText(stream, firstPc, pcs)) return "";
  // Without the flush, the end of the page could still be in the stream's buffer when the text is
  // returned.
  stream.flush();
  return text;
}
std::string ReportPages::makeSwUsagePage() { return write(ReportPage::kSwUsage); }
std::string ReportPages::makeGroupsPage() { return write(ReportPage::kGroups); }
std::string ReportPages::makeCheckTablePage(bool withPrices) {
  return write(withPrices ? ReportPage::kCheckTableWithPrices : ReportPage::kCheckTable);
}

std::string ReportPages::makePage(int index) {
  switch (index) {
    case 0:
      return makeCheckTablePage(false);
    case 1:
      return makeCheckTablePage(true);
    case 2:
      return makeSwUsagePage();
    case 3:
      return makePcUsagePage();
    case 4:
      return makeGroupsPage();
    default:
      return "";
  }
}

std::string ReportPages::write(ReportPage page) {
  return write(fileName(page), [&](TextStream& stream) { return writePage(page, stream); });
}

std::string ReportPages::write(const std::string& name, const std::function<bool(TextStream&)>& writer) {
  // Cleared first, so that a reason left by an earlier page is not reported for this one.
  error_.clear();
  if (!AppUtil::createFolder(folder_)) {
    Logger::instance().write("DIRECTORY CREATE FAIL : " + codepage::nativeToCp949(folder_));
    return "";
  }
  const std::string path = platform::path::join(folder_, codepage::cp949ToNative(name));
  SafeFile file;
  int err = file.open(path);
  if (err == 0) {
    TextStream stream(TextStream::intoSafeFile, &file);
    if (!writer(stream)) {
      // The file is left uncommitted, which removes it.
      Logger::instance().write("REPORT CREATE FAIL : " + codepage::nativeToCp949(path) + " : " + error_);
      return "";
    }
    // The buffered rest must reach the file before the commit.
    stream.flush();
    err = file.commit();
  }
  // Takes failures of both the open and the commit; a failed writer has returned above with its
  // own error_ kept.
  if (err != 0) {
    error_ = platform::errorText(err);
    Logger::instance().write("REPORT CREATE FAIL : " + codepage::nativeToCp949(path) + " : " + error_);
    return "";
  }
  return path;
}
