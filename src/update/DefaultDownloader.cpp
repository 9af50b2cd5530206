/*
 * Chooses the downloader at compile time, so each build includes and creates just one
 * implementation.
 */
#include "update/DefaultDownloader.h"

#ifdef _WIN32
#include "update/SystemDownloader.h"
#else
#include "update/CurlDownloader.h"
#endif

std::unique_ptr<Downloader> defaultDownloader() {
#ifdef _WIN32
  return std::make_unique<SystemDownloader>();
#else
  return std::make_unique<CurlDownloader>();
#endif
}
