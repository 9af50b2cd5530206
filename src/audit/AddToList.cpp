/*
 * Puts one hand-picked program into an audit. addProgramFile reads its version fields, looks
 * through the listed items for the same four fields, and only then appends a row and has the audit
 * rewritten. The refusals up to that test leave the audit untouched. auditItemRow turns item
 * numbers into table rows for the search.
 */
#include "audit/AddToList.h"

#include "audit/DiskPaths.h"
#include "audit/FileVersionInfo.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "data/IptFile.h"

namespace {

std::string nameCell(const std::string& native) { return AppUtil::nameCell(codepage::nativeToCp949(native)); }

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

AddOutcome refused(AddResult result, const char* text) {
  AddOutcome outcome;
  outcome.result = result;
  if (text != nullptr) outcome.message = msg::text(text);
  return outcome;
}

}  // namespace

bool auditItemRow(IptFile& audit, int number, MultiTable*& table, int& row) {
  int index = number - 1;
  if (index < 0) return false;
  // The three tables count as one run. With 3, 2 and 4 rows, number 5 starts as index 4, drops to
  // 1 after the first table, and lands on the second row of keyList. On false, table and row keep
  // their old values.
  for (MultiTable* t : {&audit.swList(), &audit.keyList(), &audit.addList()}) {
    if (index < t->rowCount()) {
      table = t;
      row = index;
      return true;
    }
    index -= t->rowCount();
  }
  return false;
}

AddOutcome addProgramFile(IptFile& audit, const std::string& path, const std::vector<int>& listOrder,
                          const DiskPaths* disk) {
  if (!audit.isLoaded()) return refused(AddResult::kNotOpen, msg::kNoOpenAudit);

  FileVersionInfo info;
  if (!info.load(path)) return refused(AddResult::kNoVersionInfo, msg::kNoFileInfo);
  const std::string fields[4] = {info.companyName(), info.productName(),
                                 AppUtil::dashed(AppUtil::majorVersion(info.productVersion())),
                                 info.originalFilename()};
  info.release();

  const int items = audit.swList().rowCount() + audit.keyList().rowCount() + audit.addList().rowCount();
  std::vector<int> order = listOrder;
  if (order.empty())
    for (int n = 1; n <= items; ++n) order.push_back(n);
  static const char* const kColumns[4] = {"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE"};
  // The first match in this order supplies matchedNumber, so the order decides which of several
  // equal items is reported. Numbers outside the tables are skipped.
  for (int number : order) {
    MultiTable* table = nullptr;
    int row = -1;
    if (!auditItemRow(audit, number, table, row)) continue;
    bool same = true;
    for (int i = 0; i < 4 && same; ++i)
      same = codepage::equalsNoCase(table->cell(row, kColumns[i]), fields[i]);
    if (same) {
      AddOutcome outcome = refused(AddResult::kAlreadyRegistered, msg::kAlreadyRegistered);
      outcome.matchedNumber = number;
      return outcome;
    }
  }

  const std::string line = fields[0] + "\t" + fields[1] + "\t" + fields[2] + "\t" + fields[3] + "\t" +
                           nameCell(baseName(path)) + "\t" +
                           nameCell(disk != nullptr ? disk->pcPath(path) : path);
  const int row = audit.addList().addRowText(line, "\t");
  if (row < 0) {
    Logger::instance().write("OnListAdd - ADDTABLE INSERT FAIL");
    return refused(AddResult::kInsertFailed, nullptr);
  }
  // The row is already in memory here, so a failed update still hands back its index.
  if (!audit.update()) {
    AddOutcome outcome = refused(AddResult::kUpdateFailed, msg::kAddSaveFailed);
    outcome.row = row;
    return outcome;
  }
  AddOutcome outcome;
  outcome.result = AddResult::kAdded;
  outcome.row = row;
  // The new row ends the last table: after 9 items it is number 10.
  outcome.number = items + 1;
  return outcome;
}
