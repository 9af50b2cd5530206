// The version-information block of a program file: the raw VS_VERSIONINFO
// tree as it is stored in the file's resources (UTF-16 keys and strings).
// POSIX implementation in posix/PeVersionReader.cpp (a reader of the PE
// resource section); a Windows build may use the system's own reader.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The largest block read: a VS_VERSIONINFO tree states its length in 16 bits.
constexpr size_t kMaxVersionBlock = 0xFFFF;

// Reads the version-information block of the program file at the native
// `path` into `block` (at most kMaxVersionBlock bytes). False, with `block`
// empty, when the file cannot be read, is not a PE image, has no version
// resource or any structure on the way is malformed. Thread-safe.
bool readVersionBlock(const std::string& path, std::string& block);

}  // namespace platform
