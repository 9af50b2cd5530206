/*
 * Reports that there is no system HTTP client, so every download fails with a message.
 */
#include "platform/HttpDownload.h"

namespace platform {

bool hasSystemHttp() { return false; }

bool httpDownload(const HttpRequest&, std::FILE*, std::string& error) {
  error = "this system has no HTTP client of its own";
  return false;
}

}  // namespace platform
