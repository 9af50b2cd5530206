/*
 * Turns a scrambled master list into lines of text. decode() reads the whole file, unscramble()
 * recovers the plain bytes and linesOf() cuts them, while scramble() goes the opposite way. The
 * key is an argument throughout, so a caller gets it once from keyInForce() and hands it on.
 */
#include "core/MasterFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/AppUtil.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "platform/Platform.h"

namespace MasterFile {

std::string keyInForce(const std::string& settingValue) {
  const char* env = std::getenv("QUORVANTA_MASTER_KEY");
  if (env != nullptr && *env != '\0') return env;
  if (!settingValue.empty()) return settingValue;
  return std::string(kDefaultKey);
}

std::string unscramble(std::string_view stored, std::string_view key) {
  // The reversal comes before the exclusive-or, so key byte 0 meets the last stored byte.
  // scramble() does the two steps in the opposite order, which makes each undo the other.
  std::string plain(stored.rbegin(), stored.rend());
  if (key.empty()) return plain;
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ key[i % key.size()]);
  return plain;
}

std::string scramble(std::string_view plain, std::string_view key) {
  std::string mixed(plain);
  if (!key.empty())
    for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<char>(mixed[i] ^ key[i % key.size()]);
  return std::string(mixed.rbegin(), mixed.rend());
}

void linesOf(std::string_view plainText, StringList& lines) {
  // The text ends at its first zero byte.
  size_t zero = plainText.find('\0');
  if (zero != std::string_view::npos) plainText = plainText.substr(0, zero);
  AppUtil::split(plainText, "\r\n", lines);
}

bool decode(const std::string& path, std::string_view key, StringList& lines) {
  std::string stored;
  int err = 0;
  if (!datainput::readWhole(path, stored, err)) {
    Logger::instance().write("CHECKLIST FILE OPEN FAIL : " + datainput::failureText(err));
    return false;
  }
  linesOf(unscramble(stored, key), lines);
  return true;
}

}  // namespace MasterFile
