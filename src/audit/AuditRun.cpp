/*
 * Covers what happens before and after a scan. initialUserInfo fills the form, applyAuditedMachine
 * may replace its machine fields, and checkUserInfo decides whether it can be accepted. begin
 * writes the header row into a fresh audit; finish adds the user row, orders the list and saves
 * under the name built by auditFileName. The computer name and the day stamp in UserInfo also form
 * the default result name, so they must be set before it.
 */
#include "audit/AuditRun.h"

#include <cstdio>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Messages.h"
#include "core/SafeFile.h"
#include "data/IptFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace AuditRun {

namespace {

bool hasControlCharacter(const std::string& text) {
  // The bytes are read as unsigned because cp949 lead bytes lie above 0x7F; as signed values they
  // would be negative and pass for control characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A name the system reports as a cell: no tab or line break may shift the row.
std::string cell(const std::string& text) { return AppUtil::flattenLineBreaks(text); }

}  // namespace

UserInfo initialUserInfo() {
  UserInfo info;
  info.osText = cell(AppUtil::osName());
  info.pcModel = cell(AppUtil::cpuName());
  info.computerName = cell(codepage::nativeToCp949(platform::computerName()));
  info.userName = cell(codepage::nativeToCp949(platform::userName()));
  info.today = AppUtil::dateStamp(false);
  info.resultName = info.computerName + "_" + info.today;
  return info;
}

bool checkUserInfo(UserInfo& info, std::string& message, Field& focus) {
  message.clear();
  focus = Field::kNone;
  if (info.groupName.empty()) {
    message = msg::text(msg::kEnterGroupName);
    focus = Field::kGroupName;
    return false;
  }
  if (info.pcKind != 0 && info.pcKind != 1) {
    message = msg::text(msg::kChoosePcKind);
    focus = Field::kPcKind;
    return false;
  }
  if (info.resultName.empty()) {
    message = msg::text(msg::kEnterFileName);
    // The default goes back into info even though the check fails, so the caller can show it
    // again.
    info.resultName = info.computerName + "_" + info.today;
    focus = Field::kResultName;
    return false;
  }
  // The limit counts bytes, not characters: a Hangul syllable takes two in cp949, so 200 bytes
  // hold 100 of them.
  if (info.groupName.size() > kMaxGroupNameBytes || hasControlCharacter(info.groupName)) {
    message = msg::text(msg::kGroupNameTooLong);
    focus = Field::kGroupName;
    return false;
  }
  const std::string fileName = auditFileName(info.groupName, info.resultName);
  if (hasControlCharacter(info.resultName) || !AppUtil::isPlainFileName(fileName)) {
    message = msg::format(msg::kNotAFileName, fileName);
    focus = Field::kResultName;
    return false;
  }
  return true;
}

std::string auditFileName(const std::string& groupName, const std::string& resultName) {
  return groupName + "_" + resultName + ".ipt";
}

std::string headerRow() {
  return AppUtil::instance().loadText(61447) + "\t" + AppUtil::dateStamp(true) + "\t-";
}

std::string userRow(const UserInfo& info) {
  char kind[32];
  std::snprintf(kind, sizeof kind, "\t%d\t", info.pcKind);
  // The group name goes in without cell(), relying on checkUserInfo having refused control
  // characters; a tab in it would shift the columns after it.
  return info.groupName + "\t" + cell(info.computerName) + "\t" + cell(info.userName) + "\t" +
         cell(info.pcModel) + "\t" + cell(info.osText) + kind + AppUtil::dashed(cell(info.manageNo));
}

AuditedMachine overAuditedMachine(const AuditedMachine& first, const AuditedMachine& second) {
  auto pick = [](const std::string& a, const std::string& b) { return a.empty() ? b : a; };
  return {pick(first.pcName, second.pcName), pick(first.userName, second.userName),
          pick(first.cpuName, second.cpuName), pick(first.osName, second.osName),
          pick(first.manageNo, second.manageNo)};
}

std::vector<bool> applyAuditedMachine(UserInfo& info, const AuditedMachine& machine) {
  std::vector<bool> given;
  auto put = [&given](std::string& field, const std::string& value) {
    given.push_back(!value.empty());
    if (!value.empty()) field = cell(value);
  };
  // Tested before the computer name changes, since the comparison needs the old one. A default
  // made from PC1 is then rebuilt for PC2, while a typed name stays.
  const bool defaultName = info.resultName == info.computerName + "_" + info.today;
  put(info.computerName, machine.pcName);
  if (defaultName) info.resultName = info.computerName + "_" + info.today;
  put(info.userName, machine.userName);
  put(info.pcModel, machine.cpuName);
  put(info.osText, machine.osName);
  put(info.manageNo, machine.manageNo);
  return given;
}

void begin(IptFile& audit) { audit.headerTable().addRowText(headerRow(), "\t"); }

bool auditFileExists(const UserInfo& info) {
  return platform::pathExists(platform::path::join(
      IptFile::folder(), codepage::cp949ToNative(auditFileName(info.groupName, info.resultName))));
}

bool finish(IptFile& audit, const UserInfo& info, std::string& message, Existing existing) {
  // The user row and the new order go into the tables before the save, and a failed save does not
  // undo them.
  audit.userInfo().addRowText(userRow(info), "\t");
  audit.orderByVendor();
  std::string fileName = auditFileName(info.groupName, info.resultName);
  std::string claimed;
  bool renamed = false;
  // If the folder cannot be made, no name is claimed and the save is tried under the audit's own
  // name.
  if (existing == Existing::kKeepBoth && AppUtil::createFolder(IptFile::folder())) {
    // The name, the audit's own or the next free one, is taken by making
    // the file: of audits of one name at the same moment each gets a name of
    // its own (a look before the save would let them all take the first).
    int err = 0;
    // The last 4 characters are ".ipt", which claimFreeName gets separately: "A_B.ipt" gives the
    // base "A_B".
    const std::string base = platform::path::join(
        IptFile::folder(), codepage::cp949ToNative(fileName.substr(0, fileName.size() - 4)));
    claimed = SafeFile::claimFreeName(base, ".ipt", err);
    renamed = !claimed.empty() && claimed != base + ".ipt";
    if (renamed) fileName = codepage::nativeToCp949(platform::path::fileNameOf(claimed));
  }
  if (!audit.save(fileName)) {
    // The claimed file is only a placeholder; left behind, it would keep the name taken.
    if (!claimed.empty()) platform::removeFile(claimed);
    message = msg::text(msg::kSaveFailed);
    return false;
  }
  message = msg::text(msg::kAuditDone);
  if (renamed) message += "\n" + msg::format(msg::kAuditSavedAs, fileName);
  return true;
}

}  // namespace AuditRun
