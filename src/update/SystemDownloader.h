// Downloads through the system's own HTTP client (WinHTTP on Windows), with
// the promises of CurlDownloader: HTTP and HTTPS only, at most five
// redirects, connect and total time-outs and a low-speed limit, certificates
// checked, no cached copy, a size cap, a cut-short or non-2xx answer a
// failure, the file synced.
#pragma once

#include "update/Downloader.h"

class SystemDownloader : public Downloader {
 public:
  static constexpr long kConnectTimeoutSeconds = 15;
  static constexpr long kTotalTimeoutSeconds = 300;
  static constexpr int kMaxRedirects = 5;
  static constexpr long kLowSpeedBytes = 1024;
  static constexpr long kLowSpeedSeconds = 30;

  SystemDownloader(long connectTimeoutSeconds = kConnectTimeoutSeconds,
                   long totalTimeoutSeconds = kTotalTimeoutSeconds, long lowSpeedBytes = kLowSpeedBytes,
                   long lowSpeedSeconds = kLowSpeedSeconds);

  bool download(const std::string& url, const std::string& path, std::int64_t maxBytes,
                std::string& error) override;

 private:
  long connectTimeout_;
  long totalTimeout_;
  long lowSpeedBytes_;
  long lowSpeedSeconds_;
};
