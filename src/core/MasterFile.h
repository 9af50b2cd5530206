// The scrambled form of the master lists: the plain bytes reversed and
// combined by exclusive-or with a 16-byte key. The key is a setting, read once
// into the program context (see keyInForce) and passed to every decode.
#pragma once

#include <string>
#include <string_view>

#include "core/StringList.h"

namespace MasterFile {

// The key with which the shipped master lists were prepared.
inline constexpr std::string_view kDefaultKey = "Qv4#MasterList!k";

// The key in force: the environment variable QUORVANTA_MASTER_KEY when it is
// set and not empty, else `settingValue` (key "MasterKey" of InsSetting.ini)
// when not empty, else kDefaultKey.
std::string keyInForce(const std::string& settingValue);

// Reads the scrambled file at `path` (native), unscrambles it with `key` and
// cuts its plain text into lines at CR LF. False (logged "CHECKLIST FILE OPEN
// FAIL : " + the system's text) when the file cannot be opened; `lines` is
// then untouched.
bool decode(const std::string& path, std::string_view key, StringList& lines);

// Plain bytes from stored bytes and back; the two are each other's inverse.
std::string unscramble(std::string_view stored, std::string_view key);
std::string scramble(std::string_view plain, std::string_view key);

// The decoded text of `stored` cut into lines as decode() does.
void linesOf(std::string_view plainText, StringList& lines);

}  // namespace MasterFile
