// The system's own HTTP client, where the program uses it instead of
// libcurl (Windows: WinHTTP). POSIX has none; there the update downloads
// through libcurl (update/CurlDownloader.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

struct HttpRequest {
  std::string url;  // http:// or https:// only
  long connectTimeoutSeconds = 15;
  long totalTimeoutSeconds = 300;
  // Fewer than lowSpeedBytes a second for lowSpeedSeconds fails the download.
  long lowSpeedBytes = 1024;
  long lowSpeedSeconds = 30;
  int maxRedirects = 5;
  std::int64_t maxBytes = 0;
};

// True when httpDownload() is implemented on this system.
bool hasSystemHttp();

// Fetches the request's URL into `file` (asking every cache on the way for a
// fresh copy; server certificates checked). True only when the server
// answered with a 2xx status and the whole body, at most maxBytes long, was
// written. On failure `error` tells why in words that name no part of the
// URL. The caller syncs, closes and on failure removes the file. Any thread.
bool httpDownload(const HttpRequest& request, std::FILE* file, std::string& error);

}  // namespace platform
