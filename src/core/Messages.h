// The texts the program shows the user, in one place for the desktop program
// and the command line. They are UTF-8 in the source; text() gives the cp949
// form that message boxes and the terminal receive.
#pragma once

#include <string>
#include <string_view>

namespace msg {

// Audit (audit view and user-information dialog).
inline constexpr const char* kNoChecklist =
    "체크리스트 파일이 없습니다.\n체크리스트 파일을 갱신해 주십시요(CTRL+U)";
inline constexpr const char* kEnterGroupName = "회사(그룹)명을 입력해 주세요";
inline constexpr const char* kChoosePcKind = "PC 종류를 선택해 주세요";
inline constexpr const char* kEnterFileName = "파일명을 입력하세요";
inline constexpr const char* kGroupNameTooLong =
    "회사(그룹)명은 200바이트(한글 100자) 이내로, 탭이나 제어 문자 없이 입력해 주세요";
inline constexpr const char* kNotAFileName =
    "%s: 파일명으로 쓸 수 없는 이름입니다. 회사(그룹)명과 결과파일명을 바꿔 주세요";
inline constexpr const char* kAuditNotDone = "점검을 완료하지 못했습니다.";
inline constexpr const char* kAuditDone = "점검을 완료했습니다.";
inline constexpr const char* kSaveFailed = "파일저장실패";
// An audit file of the same name is there (the desktop asks; the command
// line keeps it and says where the new one went).
inline constexpr const char* kAuditFileExists =
    "같은 이름의 점검 파일(%s)이 있습니다.\n바꾸시겠습니까?\n(아니요: 번호를 붙인 이름으로 저장합니다)";
inline constexpr const char* kAuditSavedAs = "같은 이름의 점검 파일이 있어 %s(으)로 저장했습니다.";
inline constexpr const char* kRegistrySearch = "레지스트리를 검색합니다...";

// Adding a program file by hand to the audit file's "#ADDLIST".
inline constexpr const char* kNoOpenAudit = "Open된 IPT 파일이 없습니다.";
inline constexpr const char* kNoFileInfo = "파일 정보가 없습니다.";
inline constexpr const char* kAlreadyRegistered = "이미 등록되어 있습니다.";
inline constexpr const char* kAddSaveFailed = "목록추가(저장) 실패";

// Collection.
inline constexpr const char* kNoPackage = "패키지 파일이 없습니다.\n패키지파일을 갱신해 주십시요(CTRL+U)";
inline constexpr const char* kNothingToCollect = "취합할 대상이 없습니다.";
inline constexpr const char* kCannotCollect = "%s 파일을 취합할 수 없습니다.";
inline constexpr const char* kCreated = "%s가 생성되었습니다.";
inline constexpr const char* kStopCollecting = "%s 파일을 취합할 수 없습니다. 중지하시겠습니까?";

// Result building, result view and print flow.
inline constexpr const char* kNothingSelected = "선택된 항목이 없습니다.";
inline constexpr const char* kNoOpenResult = "Open된 RST 파일이 없습니다.";
inline constexpr const char* kNothingToDelete = "삭제할 대상이 없습니다.";
inline constexpr const char* kLoadSavedResult = "저장된 결과 파일을 불러오시겠습니까?";
inline constexpr const char* kAskSave = "저장하시겠습니까?";

// Files (string resource 61449 and the command line's file messages).
inline constexpr const char* kDamagedFile = "해당 파일이 존재하지 않거나 손상되었습니다.";
inline constexpr const char* kCannotRead = "파일을 읽을 수 없습니다: ";
inline constexpr const char* kCannotCreate = "파일을 만들 수 없습니다: ";
inline constexpr const char* kCannotOpen = "파일을 열 수 없습니다: ";
inline constexpr const char* kCannotMakeFolder = "폴더를 만들 수 없습니다: ";

// Reports.
inline constexpr const char* kReportFailed = "인쇄 페이지 생성에 실패하였습니다.";
// The count refusals of the result view's program grid (ResultGrid).
inline constexpr const char* kEnterCount = "수량을 입력해 주세요.";
inline constexpr const char* kInstallBelowLicensed = "설치수량이 정품수량 보다 작습니다.";
inline constexpr const char* kInstallAboveMax = "설치수량은 최대 %s개 입니다.";
inline constexpr const char* kInstallBelowOne = "설치수량은 최소 1개이상 입니다.";
inline constexpr const char* kLicensedAboveInstall = "정품수량이 설치수량 큼니다.";

// The usage-per-PC page of a large result, written in parts: what they are.
inline constexpr const char* kPcPageInParts =
    "PC별 사용현황을 나누어 만들었습니다 (%s). 목차 페이지에서 여십시오.";

// The desktop program's start-up and frame.
inline constexpr const char* kAlreadyRunning = "이미 실행되고 있습니다.";
inline constexpr const char* kUnknownFormat = "알수없는 포맷입니다.";
inline constexpr const char* kNotReady = "준비 중입니다.";

// An output path that names one of the command's input files.
inline constexpr const char* kOutputIsInput =
    "%s: the output would replace an input file; choose another name";

// Without the system's cp949 converter no text of the data can be shown or
// written correctly: nothing is done. ASCII, since nothing else can be shown.
inline constexpr const char* kNoCodec =
    "the system's cp949 (Korean) text converter is missing: on Linux install the iconv conversion modules "
    "(glibc's gconv, e.g. the package libc6 or glibc-gconv-extra) and try again";

// The cp949 form of one of the texts above (or any UTF-8 text).
std::string text(const char* utf8);
// text() with its one "%s" replaced by `cp949Argument`.
std::string format(const char* utf8, std::string_view cp949Argument);

}  // namespace msg
