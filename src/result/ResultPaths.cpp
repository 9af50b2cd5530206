#include "result/ResultPaths.h"

#include "core/AppUtil.h"
#include "core/SafeFile.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "result/RstFile.h"

namespace {

// The file name of `path` without its folder and its extension.
std::string stem(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? "result" : name;
}

}  // namespace

std::string claimDefaultResultPath(const std::string& totalsPath) {
  const std::string folder = RstFile::folder();
  if (!AppUtil::createFolderPath(folder) && !platform::isDirectory(folder)) return "";
  // The name is taken by making the file, so that of several runs at once
  // each gets a name of its own.
  int err = 0;
  return SafeFile::claimFreeName(platform::path::join(folder, stem(totalsPath)), ".rst", err);
}

std::string reportFolderFor(const std::string& resultPath) {
  return platform::path::join(RstFile::folder(), stem(resultPath));
}
