#include "platform/FileFinder.h"

#include "platform/FileFaults.h"
#include "platform/win32/Win32Text.h"

namespace platform {

namespace {

// A reparse point (a symbolic link, a junction, a mounted volume) is neither
// a folder nor a file of the walk: it leads elsewhere.
bool isReparse(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

std::wstring withoutTrailingSeparators(std::wstring folder) {
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
         !(folder.size() == 3 && folder[1] == L':'))
    folder.pop_back();
  return folder;
}

std::wstring joined(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L'\\' + name;
}

// The extended-length form ("\\?\C:\...", "\\?\UNC\server\...") of a path, for
// the paths of MAX_PATH characters or more that the plain form cannot reach:
// otherwise a program file could be hidden from an audit by nesting it deep.
std::wstring extendedLength(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  std::wstring full = path;
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed > 0) {
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
    if (n > 0 && n < needed) full.assign(buffer.data(), n);
  }
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// `path` as the wide calls can open it: the extended-length form from
// MAX_PATH characters on.
std::wstring reachable(const std::wstring& path) {
  return path.size() + 2 >= MAX_PATH ? extendedLength(path) : path;
}

class Win32Finder : public FileFinder {
 public:
  // `faultName`: the folder's name (its path for a listing opened by path),
  // for the fault seam.
  Win32Finder(std::wstring folder, HANDLE find, const WIN32_FIND_DATAW& first, const std::string& faultName)
      : folder_(std::move(folder)), find_(find), data_(first) {
    detail::fileFaultFires(FileStep::List, faultName, listFault_);
  }
  ~Win32Finder() override { FindClose(find_); }
  Win32Finder(const Win32Finder&) = delete;
  Win32Finder& operator=(const Win32Finder&) = delete;

  bool next() override {
    if (pending_) {
      pending_ = false;
    } else if (listFault_ != 0 || listError_ != 0) {
      listError_ = listFault_ != 0 ? listFault_ : listError_;
      return false;
    } else if (!FindNextFileW(find_, &data_)) {
      // Anything but the end is a listing that failed part way.
      const DWORD code = GetLastError();
      if (code != ERROR_NO_MORE_FILES) listError_ = win32::errnoFromWin32(code);
      return false;
    }
    name_ = win32::narrow(data_.cFileName);
    return true;
  }

  const std::string& name() const override { return name_; }
  bool isDots() const override { return name_ == "." || name_ == ".."; }
  bool isFolder() const override {
    return (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isReparse(data_.dwFileAttributes);
  }
  bool isFile() const override {
    return (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !isReparse(data_.dwFileAttributes);
  }
  bool isCompressed() const override { return (data_.dwFileAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0; }
  bool isTemporary() const override { return (data_.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY) != 0; }
  bool isSystem() const override { return (data_.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0; }

  std::unique_ptr<FileFinder> openFolder() override;
  int openFolderError() const override { return openError_; }
  int listingError() const override { return listError_; }
  // Each listing has a search handle of its own.
  bool childrenAreIndependent() const override { return true; }
  std::unique_ptr<LaterFolder> laterFolder() override;

  std::string openablePath(const std::string& fullPath) const override {
    const std::wstring wide = win32::widePath(fullPath);
    return wide.size() + 2 >= MAX_PATH ? win32::narrow(extendedLength(wide)) : fullPath;
  }

 private:
  std::wstring folder_;
  HANDLE find_;
  WIN32_FIND_DATAW data_;
  bool pending_ = true;  // the first entry came with FindFirstFileExW
  std::string name_;
  int openError_ = 0;
  int listFault_ = 0;
  int listError_ = 0;
};

// The listing of `folder`, or nullptr with `err` set: an error number when
// the folder cannot be listed, 0 when there is nothing to list (no such
// folder any more, or a drive root without entries).
std::unique_ptr<FileFinder> openWide(const std::wstring& folder, const std::string& faultName, int& err) {
  err = 0;
  WIN32_FIND_DATAW data;
  const std::wstring pattern = reachable(joined(folder, L"*"));
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND && code != ERROR_DIRECTORY)
      err = win32::errnoFromWin32(code);
    return nullptr;
  }
  return std::make_unique<Win32Finder>(folder, find, data, faultName);
}

std::unique_ptr<FileFinder> Win32Finder::openFolder() {
  openError_ = 0;
  if (!isFolder() || isDots()) return nullptr;
  // The file layer's fault seam sees the folder's name, as on POSIX.
  if (detail::fileFaultFires(FileStep::Open, name_, openError_)) return nullptr;
  return openWide(joined(folder_, data_.cFileName), name_, openError_);
}

// A subfolder handed on unopened: its full path and what the listing told
// of it. Its listing gets a search handle of its own when it is opened.
class Win32LaterFolder : public LaterFolder {
 public:
  Win32LaterFolder(std::wstring path, std::string name, DWORD attributes)
      : path_(std::move(path)), name_(std::move(name)), attributes_(attributes) {}

  std::unique_ptr<FileFinder> open(bool& passedOver, int& error) override {
    error = 0;
    passedOver = (attributes_ & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_TEMPORARY)) != 0;
    if (passedOver) return nullptr;
    if (detail::fileFaultFires(FileStep::Open, name_, error)) return nullptr;
    return openWide(path_, name_, error);
  }

 private:
  std::wstring path_;
  std::string name_;
  DWORD attributes_;
};

std::unique_ptr<LaterFolder> Win32Finder::laterFolder() {
  if (!isFolder() || isDots()) return nullptr;
  return std::make_unique<Win32LaterFolder>(joined(folder_, data_.cFileName), name_, data_.dwFileAttributes);
}

class Win32FileSystem : public FileSystem {
 public:
  std::unique_ptr<FileFinder> openFolder(const std::string& folder) override {
    if (folder.empty()) return nullptr;
    int err = 0;
    if (detail::fileFaultFires(FileStep::Open, folder, err)) return nullptr;
    return openWide(withoutTrailingSeparators(win32::widePath(folder)), folder, err);
  }

  bool findFile(const std::string& path, FoundFile& found) override {
    found = FoundFile();
    if (path.empty()) return false;
    const std::wstring wide = win32::widePath(path);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    // The name as the file system stores it, in the folder that was asked.
    const size_t cut = wide.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : wide.substr(0, cut + 1);
    found.name = win32::narrow(data.cFileName);
    found.path = win32::narrow(folder + data.cFileName);
    found.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    found.isCompressed = (data.dwFileAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0;
    found.isTemporary = (data.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY) != 0;
    return true;
  }
};

}  // namespace

FileSystem& localFileSystem() {
  static Win32FileSystem fs;
  return fs;
}

FileSystem& windowsOrderFileSystem() { return localFileSystem(); }

}  // namespace platform
