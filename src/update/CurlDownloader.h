// Downloads over HTTP and HTTPS with libcurl: connect and total time-outs, a
// low-speed limit (a server that trickles or stalls fails the download long
// before the total time-out), redirects followed within a small limit (and
// only to HTTP or HTTPS), no cached copy, any status other than 2xx a failure.
#pragma once

#include "update/Downloader.h"

class CurlDownloader : public Downloader {
 public:
  static constexpr long kConnectTimeoutSeconds = 15;
  static constexpr long kTotalTimeoutSeconds = 300;
  static constexpr long kMaxRedirects = 5;
  // Fewer than this many bytes a second for kLowSpeedSeconds fails the download.
  static constexpr long kLowSpeedBytes = 1024;
  static constexpr long kLowSpeedSeconds = 30;

  CurlDownloader(long connectTimeoutSeconds = kConnectTimeoutSeconds,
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
