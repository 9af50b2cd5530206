// The checks a plain master-list source passes before it is scrambled into a
// list (quorvanta-cli lists encode and publish): its encoding, its line ends,
// that it loads as its kind without a refused row, and which rows a later row
// shadows. Problems name their line, so a maintainer can mend the source.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace listsource {

enum class ListKind { kUnknown, kChecklist, kFilter, kPackage };

// The kind a file name names: checklist, filter or package, with or without
// an extension (.dat, .bak, .tmp, .txt). kUnknown for any other name.
ListKind kindFromName(std::string_view path);
// The kind the section markers of a plain text tell ("#CHECKLIST",
// "#PACKAGE"/"#SUB", "#SWLIST"); kUnknown when none is there.
ListKind kindFromText(std::string_view plain);

// One problem or warning; `line` is 1-based, 0 for the source as a whole.
// `text` is cp949 (it may quote the source).
struct Finding {
  int line = 0;
  std::string text;
};

struct PreparedList {
  std::string plain;    // cp949, every line ended by CR LF
  std::string version;  // "Version" of "#HEADER" ("" when it did not load)
  std::vector<Finding> errors;
  std::vector<Finding> warnings;
  bool ok() const { return errors.empty(); }
};

// The first byte of `text` that breaks the cp949 double-byte rules (a lead
// byte 0x81-0xFE followed by a trail byte 0x41-0x5A, 0x61-0x7A or 0x81-0xFE;
// 0x80 and 0xFF never stand alone), or npos.
size_t firstInvalidCp949(std::string_view text);
// True when `text` is valid UTF-8 holding at least one character beyond ASCII
// (text in cp949 almost never is: its lead bytes are UTF-8 continuation bytes).
bool looksLikeUtf8(std::string_view text);

// Converts and checks the bytes of a source of list `kind`. Without
// `fromUtf8` the bytes are cp949: text that is valid UTF-8 beyond ASCII is
// refused with "looks like UTF-8; use --from-utf8", invalid cp949 is refused
// naming its line. With `fromUtf8` invalid UTF-8 and characters that cp949
// lacks are refused. LF or CR LF line ends become CR LF. Then the text must
// load as the kind (a damaged file names the marker at fault) with no refused
// row. Warnings: checklist rows whose identity key a later row repeats (the
// later row wins, the earlier is never found). Nothing is logged but what
// loading the list logs itself.
PreparedList prepare(std::string_view bytes, bool fromUtf8, ListKind kind);

}  // namespace listsource
