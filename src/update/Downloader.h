// How the update fetches files from the update server. The real
// implementation speaks HTTP and HTTPS (CurlDownloader); tests may put a
// fake in its place.
#pragma once

#include <cstdint>
#include <string>

class Downloader {
 public:
  virtual ~Downloader() = default;

  // Fetches `url` into the file `path` (native), asking the server and any
  // cache on the way for a fresh copy. True only when the server answered
  // with a success status and the whole body, at most `maxBytes` long, is in
  // the file. On failure the file is removed and `error` tells why (no
  // credentials of the URL appear in it). Any thread may call it; one
  // object serves one call at a time.
  virtual bool download(const std::string& url, const std::string& path, std::int64_t maxBytes,
                        std::string& error) = 0;

  // The longest the next downloads may take each, in all, whatever the
  // server sends (a drip just above the low-speed limit included): 0 leaves
  // the downloader's own limit; a shorter one wins. Set by the update from
  // what is left of its time.
  void setTimeLimit(long seconds) { timeLimitSeconds_ = seconds; }
  long timeLimit() const { return timeLimitSeconds_; }

 protected:
  // The total time-out of one download: `own`, or the limit set when shorter.
  long totalTimeout(long own) const {
    return timeLimitSeconds_ > 0 && (own <= 0 || timeLimitSeconds_ < own) ? timeLimitSeconds_ : own;
  }

 private:
  long timeLimitSeconds_ = 0;
};
