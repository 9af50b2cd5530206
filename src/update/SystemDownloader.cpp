/*
 * Fetches one URL into one file, under the limits given to the constructor and the size cap of the
 * call. The file is opened, filled, synced and closed in that order; a failure after the opening
 * removes it.
 */
#include "update/SystemDownloader.h"

#include <cerrno>
#include <cstdio>

#include "platform/HttpDownload.h"
#include "platform/Platform.h"

SystemDownloader::SystemDownloader(long connectTimeoutSeconds, long totalTimeoutSeconds, long lowSpeedBytes,
                                   long lowSpeedSeconds)
    : connectTimeout_(connectTimeoutSeconds),
      totalTimeout_(totalTimeoutSeconds),
      lowSpeedBytes_(lowSpeedBytes),
      lowSpeedSeconds_(lowSpeedSeconds) {}

bool SystemDownloader::download(const std::string& url, const std::string& path, std::int64_t maxBytes,
                                std::string& error) {
  error.clear();
  int err = 0;
  // "wb" empties an existing file before the request starts, so a failed download loses its old
  // content too.
  std::FILE* file = platform::openFile(path, "wb", err);
  if (file == nullptr) {
    error = "cannot create the file: " + platform::errorText(err);
    return false;
  }
  platform::HttpRequest request;
  request.url = url;
  request.connectTimeoutSeconds = connectTimeout_;
  request.totalTimeoutSeconds = totalTimeout(totalTimeout_);
  request.lowSpeedBytes = lowSpeedBytes_;
  request.lowSpeedSeconds = lowSpeedSeconds_;
  request.maxRedirects = kMaxRedirects;
  request.maxBytes = maxBytes;
  bool ok = platform::httpDownload(request, file, error);
  if (ok && !platform::syncFile(file)) {
    error = "cannot write the file: " + platform::errorText(errno != 0 ? errno : EIO);
    ok = false;
  }
  // The close runs even after a failure, and `&& ok` then keeps the earlier error text.
  if (std::fclose(file) != 0 && ok) {
    error = "cannot write the file: " + platform::errorText(errno != 0 ? errno : EIO);
    ok = false;
  }
  if (!ok) platform::removeFile(path);
  return ok;
}
