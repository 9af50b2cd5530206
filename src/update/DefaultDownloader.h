// The downloader of this system: libcurl on POSIX, the system's own HTTP
// client on Windows.
#pragma once

#include <memory>

#include "update/Downloader.h"

std::unique_ptr<Downloader> defaultDownloader();
