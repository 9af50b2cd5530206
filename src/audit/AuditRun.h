// The steps of an audit around the scan, as the audit view runs them and the
// command line repeats them: the user-information dialog's start values and
// checks, the "#HEADER" row before the scan, and after a scan that ran to the
// end the "#USERINFO" row, the vendor order and the save as
// CheckOut/IPT/<group>_<result name>.ipt. Texts are cp949.
#pragma once

#include <string>
#include <vector>

class IptFile;

namespace AuditRun {

// The group name holds at most this many bytes (the dialog's length limit).
inline constexpr size_t kMaxGroupNameBytes = 200;

// The control a refused confirm puts the focus on.
enum class Field { kNone, kGroupName, kPcKind, kResultName };

// What the user-information dialog shows and collects.
struct UserInfo {
  std::string osText;          // osName()
  std::string pcModel;         // cpuName()
  std::string computerName;    // the system's computer name
  std::string userName;        // the logged-on user
  std::string groupName;       // typed, at most kMaxGroupNameBytes
  int pcKind = -1;             // -1 none chosen, 0 brand PC, 1 assembled PC
  std::string resultName;      // typed; starts as computerName + "_" + today
  std::string today;           // "%Y%m%d" when the dialog was made
  std::string manageNo = "-";  // MANAGE_NO of the user row
};

// The identity of the audited machine when it is not the one that runs the
// program (a disk mounted from another PC): each field that is not empty
// stands instead of the running machine's value. Texts are cp949.
struct AuditedMachine {
  std::string pcName;    // PC_NAME
  std::string userName;  // USER_NAME
  std::string cpuName;   // CPU_KINDS
  std::string osName;    // OS_KINDS and the operating-system row of "#SWLIST"
  std::string manageNo;  // MANAGE_NO
};

// Each field of `first` that is not empty, else the field of `second` (an
// option typed wins over what the audited disk tells).
AuditedMachine overAuditedMachine(const AuditedMachine& first, const AuditedMachine& second);

// Puts the given fields of `machine` into `info` (tabs and line breaks
// turned into spaces); a result name that was still the default follows a
// new PC name. Returns true for each field given, in the order of
// AuditedMachine's members.
std::vector<bool> applyAuditedMachine(UserInfo& info, const AuditedMachine& machine);

// The start values: the system's descriptions and names (tabs and line
// breaks turned into spaces), an empty group name, no PC kind, the result
// name computerName + "_" + today.
UserInfo initialUserInfo();

// The confirm button's checks in the dialog's order: an empty group name
// ("회사(그룹)명을 입력해 주세요", focus kGroupName), no PC kind ("PC 종류를
// 선택해 주세요", kPcKind), an empty result name ("파일명을 입력하세요",
// kResultName; the result name is set back to computerName + "_" + today).
// Beyond the dialog's own checks: a group name longer than
// kMaxGroupNameBytes or holding a control character (kGroupName), and a file
// name that cannot stand in a folder (kResultName). True when the dialog may
// close; otherwise `message` (cp949) and `focus` tell why and where.
bool checkUserInfo(UserInfo& info, std::string& message, Field& focus);

// groupName + "_" + resultName + ".ipt".
std::string auditFileName(const std::string& groupName, const std::string& resultName);

// "1", a tab, dateStamp(true), a tab, "-": the "#HEADER" row of a fresh audit.
std::string headerRow();
// "%s\t%s\t%s\t%s\t%s\t%d\t%s" of the group, computer, user, processor, OS,
// PC kind and MANAGE_NO ("-" unless an audited machine gives one).
std::string userRow(const UserInfo& info);

// Adds the header row to `audit`, a fresh audit file.
void begin(IptFile& audit);

// True when an audit file named auditFileName(...) of `info` is in
// CheckOut/IPT already.
bool auditFileExists(const UserInfo& info);

// What the save does with an audit file of the same name.
enum class Existing {
  kReplace,   // the new audit replaces it
  kKeepBoth,  // it stays; the new one gets the first free name with "_2",
              // "_3", ... before ".ipt"
};

// After a scan that ran to the end: adds the user row, orders "#SWLIST" by
// vendor and saves the file as auditFileName(...) (or, with kKeepBoth and
// that name taken, under the next free name, which `message` then names
// too). True when it was saved (`message` "점검을 완료했습니다."); false
// with `message` "파일저장실패" (the tables stay as they are).
bool finish(IptFile& audit, const UserInfo& info, std::string& message,
            Existing existing = Existing::kReplace);

}  // namespace AuditRun
