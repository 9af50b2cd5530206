/*
 * Fetches one URL into a local file and turns failures into readable error text. The file is
 * opened before the transfer, then libcurl hands the body piece by piece to writeBody, which
 * shares a Sink with download. The Sink keeps what curl's result code alone would not tell: the
 * limit was passed or a disk write failed. The file stays only when no later check sets an error
 * and the sync and close succeed.
 */
#include "update/CurlDownloader.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Platform.h"

namespace {

struct Sink {
  std::FILE* file = nullptr;
  std::int64_t written = 0;
  std::int64_t limit = 0;
  bool tooLarge = false;
  int writeError = 0;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Reaching the limit exactly is allowed: with a limit of 1000 and 900 written, 100 more bytes
  // pass, while 200 would make 1100 and stop the transfer before any of them reach the file.
  if (sink->written + static_cast<std::int64_t>(n) > sink->limit) {
    sink->tooLarge = true;
    return 0;  // makes curl stop with a write error
  }
  if (n != 0 && std::fwrite(data, 1, n, sink->file) != n) {
    // Zero means "no error" in writeError, so EIO stands in when errno was not set.
    sink->writeError = errno != 0 ? errno : EIO;
    return 0;
  }
  sink->written += static_cast<std::int64_t>(n);
  return n;
}

// libcurl's global set-up must come before its other use; call_once makes parallel first callers
// wait until it is done.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlDownloader::CurlDownloader(long connectTimeoutSeconds, long totalTimeoutSeconds, long lowSpeedBytes,
                               long lowSpeedSeconds)
    : connectTimeout_(connectTimeoutSeconds),
      totalTimeout_(totalTimeoutSeconds),
      lowSpeedBytes_(lowSpeedBytes),
      lowSpeedSeconds_(lowSpeedSeconds) {}

bool CurlDownloader::download(const std::string& url, const std::string& path, std::int64_t maxBytes,
                              std::string& error) {
  initCurlOnce();
  error.clear();
  Sink sink;
  sink.limit = maxBytes;
  int openErr = 0;
  sink.file = platform::openFile(path, "wb", openErr);
  if (sink.file == nullptr) {
    error = "cannot create the file: " + platform::errorText(openErr);
    return false;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    std::fclose(sink.file);
    platform::removeFile(path);
    error = "the download library cannot start";
    return false;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  // A fresh copy past any cache on the way.
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout_);
  // With an own limit of 300 and a time limit of 120 set, this is 120; with 0 set it stays 300.
  const long totalTimeoutSeconds = totalTimeout(totalTimeout_);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, totalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes_);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds_);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // safe on worker threads
  // Refuses an announced length over the limit before the body arrives; writeBody covers answers
  // that announce none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quorvanta-update");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // Both values must be read before cleanup frees the handle; the length stays -1 when the server
  // gave none.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t expected = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);

  // The Sink's findings come first: a stop by writeBody also makes rc a write error, whose general
  // text would hide the cause.
  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    error = "the answer is larger than " + std::to_string(maxBytes) + " bytes";
  } else if (sink.writeError != 0) {
    error = "cannot write the file: " + platform::errorText(sink.writeError);
  } else if (rc == CURLE_OPERATION_TIMEDOUT && std::strstr(errorBuffer, "too slow") != nullptr) {
    error = "the server sent less than " + std::to_string(lowSpeedBytes_) + " bytes a second for " +
            std::to_string(lowSpeedSeconds_) + " seconds";
  } else if (rc == CURLE_OPERATION_TIMEDOUT && std::strstr(errorBuffer, "Operation timed out") != nullptr) {
    error = "the download took longer than " + std::to_string(totalTimeoutSeconds) + " seconds";
  } else if (rc != CURLE_OK) {
    error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc);
  } else if (status < 200 || status > 299) {
    error = "the server answered with status " + std::to_string(status);
  } else if (expected >= 0 && expected != sink.written) {
    error = "the answer was cut short";
  }
  bool ok = error.empty();
  if (ok && !platform::syncFile(sink.file)) {
    error = "cannot write the file: " + platform::errorText(errno != 0 ? errno : EIO);
    ok = false;
  }
  // The close runs even after an earlier failure, but its own error is reported only when nothing
  // failed before.
  if (std::fclose(sink.file) != 0 && ok) {
    error = "cannot write the file: " + platform::errorText(errno != 0 ? errno : EIO);
    ok = false;
  }
  if (!ok) platform::removeFile(path);
  return ok;
}
