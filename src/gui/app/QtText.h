// The one place where the desktop program turns the system's cp949 texts into
// the widgets' QString and back, and native paths (UTF-8) into QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

// A cp949 byte string (a cell, a message) as widget text.
QString toQ(std::string_view cp949);
// Widget text as cp949; characters cp949 lacks become "?".
std::string fromQ(const QString& text);
// A native path (UTF-8 on POSIX) as widget text, and back (with the system's separators).
QString pathToQ(const std::string& native);
std::string pathFromQ(const QString& path);
// A UTF-8 source literal, e.g. a message constant, as widget text.
inline QString u8(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace ui
