#include "platform/RegisteredApps.h"

#include <vector>

#include "platform/win32/Win32Text.h"

namespace platform {

namespace {

const wchar_t* const kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr size_t kMaxName = 259;  // characters, as the entries' readers allow

// The App Paths key of the local machine in the 64-bit and the 32-bit view of
// the registry; a name that both hold is listed once, from the 64-bit view.
// The key is opened for reading only: a user without administrator rights
// may not open it for more.
class Win32RegisteredApps : public RegisteredApps {
 public:
  ~Win32RegisteredApps() override { close(); }

  bool open() override {
    close();
    bool any = false;
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPaths, 0, KEY_READ | view, &key) != ERROR_SUCCESS) continue;
      any = true;
      collect(key, view);
      RegCloseKey(key);
    }
    return any;
  }

  bool entryName(int index, std::string& name) override {
    name.clear();
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return false;
    name = entries_[static_cast<size_t>(index)].name;
    return true;
  }

  bool entryPath(const std::string& name, std::string& value) override {
    value.clear();
    const Entry* entry = find(name);
    if (entry == nullptr) return false;
    const std::wstring sub = std::wstring(kAppPaths) + L"\\" + entry->wideName;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, KEY_QUERY_VALUE | entry->view, &key) !=
        ERROR_SUCCESS)
      return false;
    // The default (unnamed) value, whatever its type, read as text.
    DWORD size = 0;
    LSTATUS rc = RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size);
    std::vector<BYTE> data;
    if (rc == ERROR_SUCCESS) {
      data.resize(size + sizeof(wchar_t));
      rc = RegQueryValueExW(key, nullptr, nullptr, nullptr, data.data(), &size);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    const size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    value = win32::narrow(text);
    return true;
  }

  void close() override { entries_.clear(); }

 private:
  struct Entry {
    std::string name;  // native
    std::wstring wideName;
    REGSAM view;
  };

  void collect(HKEY key, REGSAM view) {
    for (DWORD index = 0;; ++index) {
      wchar_t buffer[256];  // the longest key name the registry allows, and its zero
      DWORD length = 256;
      const LSTATUS rc = RegEnumKeyExW(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) continue;
      const std::wstring wide(buffer, length);
      if (findWide(wide) != nullptr) continue;
      if (wide.size() > kMaxName) continue;
      entries_.push_back({win32::narrow(wide), wide, view});
    }
  }

  // Registry names ignore letter case.
  const Entry* findWide(const std::wstring& wide) const {
    for (const Entry& e : entries_)
      if (CompareStringOrdinal(e.wideName.c_str(), static_cast<int>(e.wideName.size()), wide.c_str(),
                               static_cast<int>(wide.size()), TRUE) == CSTR_EQUAL)
        return &e;
    return nullptr;
  }
  const Entry* find(const std::string& name) const {
    for (const Entry& e : entries_)
      if (e.name == name) return &e;
    return findWide(win32::widen(name));
  }

  std::vector<Entry> entries_;
};

}  // namespace

std::unique_ptr<RegisteredApps> systemRegisteredApps() { return std::make_unique<Win32RegisteredApps>(); }

bool environmentVariable(const std::string& name, std::string& value) {
  value.clear();
  if (name.empty()) return false;
  const std::wstring wideName = win32::widen(name);
  std::wstring buffer(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      return true;  // set, but empty
    }
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.assign(n, L'\0');
  }
  value = win32::narrow(buffer);
  return true;
}

}  // namespace platform
