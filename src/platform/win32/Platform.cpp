/*
 * Answers questions about the process, the machine and the user, and provides two locks that last
 * as long as their objects. Text from Win32 is narrowed before it is returned, and the queries
 * fall back to an empty string or a usable default instead of reporting an error. Both locks set
 * `acquired_` on success and keep the system handle in `handle_`, whose destructor releases it.
 */
#include "platform/Platform.h"

#include <cstring>

#include "platform/win32/Win32Text.h"

namespace platform {

std::string executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    // A result equal to the buffer size means the path was cut off, so only a smaller one is
    // complete. The buffer doubles from 260 up to 33280, and the search ends after that try.
    if (n < buffer.size()) {
      buffer.resize(n);
      return win32::narrow(buffer);
    }
    if (buffer.size() >= 32768) return "";
    buffer.resize(buffer.size() * 2);
  }
}

std::string computerName() {
  wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(buffer, &size)) return "";
  return win32::narrow(std::wstring_view(buffer, size));
}

unsigned usableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned n = 0;
    // Each step clears the lowest set bit, so the loop runs once per allowed processor: 1011 goes
    // to 1010, 1000, 0 and gives 3.
    for (DWORD_PTR bits = process; bits != 0; bits &= bits - 1) ++n;
    return n;
  }
  const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return all > 0 ? static_cast<unsigned>(all) : 1u;
}

std::string userName() {
  wchar_t buffer[257];
  DWORD size = 257;
  if (!GetUserNameW(buffer, &size) || size == 0) return "";
  return win32::narrow(std::wstring_view(buffer, size - 1));  // the size counts the zero
}

std::string errorText(int err) {
  char buffer[1024] = {};
  if (strerror_s(buffer, sizeof buffer, err) != 0) return "error " + std::to_string(err);
  return buffer;
}

std::string runtimeFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  // A larger result is the size the buffer would have needed, not a length that was written.
  if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp";
  std::wstring folder(buffer, n);
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return win32::narrow(folder);
}

// A named mutex: the system drops it when the process ends, however it ends.
struct InstanceLock::Handle {
  HANDLE mutex = nullptr;
  ~Handle() {
    if (mutex != nullptr) CloseHandle(mutex);
  }
};

InstanceLock::InstanceLock(const std::string& name) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, win32::widen(name).c_str());
  if (mutex == nullptr) {
    error_ = win32::errnoFromWin32(GetLastError());
    return;
  }
  // Creation also succeeds for a mutex that exists, so the last error is what tells the two apart,
  // and it must be read before any other call.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Another process made it first and holds it for its lifetime.
    CloseHandle(mutex);
    return;
  }
  handle_ = std::make_unique<Handle>();
  handle_->mutex = mutex;
  acquired_ = true;
}

InstanceLock::~InstanceLock() = default;

// The file held open without sharing: a second open fails with a sharing
// violation until the holder closes it or ends.
struct FileLock::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

// Creates the file when it is missing and leaves it in place after release, since only the open
// handle is the lock.
FileLock::FileLock(const std::string& path) {
  HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    // A lock held elsewhere is an expected outcome: `acquired_` stays unset and no error is
    // recorded, unlike a bad path or denied access.
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION) error_ = win32::errnoFromWin32(err);
    return;
  }
  handle_ = std::make_unique<Handle>();
  handle_->file = file;
  acquired_ = true;
}

FileLock::~FileLock() = default;

}  // namespace platform
