/*
 * Converts UTF-8 message texts to cp949 and puts an argument, itself already cp949, into the first
 * "%s".
 */
#include "core/Messages.h"

#include "core/Codepage.h"

namespace msg {

std::string text(const char* utf8) { return codepage::ko(utf8); }

std::string format(const char* utf8, std::string_view cp949Argument) {
  std::string result = text(utf8);
  const size_t at = result.find("%s");
  if (at != std::string::npos) result.replace(at, 2, cp949Argument);
  return result;
}

}  // namespace msg
