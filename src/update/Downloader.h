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
};
