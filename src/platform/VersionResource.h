// The system's own reader of a program file's version-information block (the
// raw VS_VERSIONINFO tree), where the system has one. Windows: the block that
// GetFileVersionInfoW returns. POSIX has none; the audit then reads the file
// with its own PE reader (audit/VersionBlockSource.h).
#pragma once

#include <string>

namespace platform {

// True when readVersionBlockBySystem() is implemented on this system.
bool hasSystemVersionReader();

// Reads the version-information block of the program file at the native
// `path` into `block`. False when the file has none or cannot be read, and
// always on a system without a reader of its own. Thread-safe.
bool readVersionBlockBySystem(const std::string& path, std::string& block);

}  // namespace platform
