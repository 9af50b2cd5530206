#include "appcore/Startup.h"

#include <utility>
#include <vector>

#include "core/AppUtil.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "platform/FileFinder.h"
#include "platform/Path.h"
#include "update/MasterUpdate.h"

namespace Startup {

std::unique_ptr<platform::InstanceLock> takeInstanceLock() {
  auto lock = std::make_unique<platform::InstanceLock>(kInstanceLockName);
  // A lock file that cannot be made does not keep the program from starting.
  if (!lock->acquired() && lock->error() == 0) return nullptr;
  return lock;
}

void openLogAndOutput(const ProgramContext& context, const platform::InstanceLock* lock) {
  AppUtil::instance().setAppFolder(context.folder);
  Logger::instance().open(context.folder);
  if (lock != nullptr && !lock->acquired() && lock->error() != 0)
    Logger::instance().write("INSTANCE LOCK FAIL : " + platform::errorText(lock->error()));
  AppUtil::createFolder(context.checkOutFolder());
  cleanUpAfterKilledRuns(context);
}

void cleanUpAfterKilledRuns(const ProgramContext& context) {
  // A list that a killed update left missing is put back before anything
  // loads it.
  repairMasterLists(context.folder, context.masterKey);
  const std::string checkOut = context.checkOutFolder();
  const std::string results = platform::path::join(checkOut, "RST");
  std::vector<std::string> folders = {context.folder, platform::path::join(checkOut, "IPT"),
                                      platform::path::join(checkOut, "TLS"), results};
  // The report pages of each result go into a folder of its own below RST.
  if (auto finder = platform::localFileSystem().openFolder(results))
    while (finder->next())
      if (finder->isFolder() && !finder->isDots())
        folders.push_back(platform::path::join(results, finder->name()));
  for (const std::string& folder : folders)
    if (platform::isDirectory(folder)) SafeFile::removeStaleTemps(folder);
  // A default name is held by an empty file until the save's rename: a save
  // killed before it leaves that file, which would show among the audits,
  // totals or results as a damaged one.
  const std::pair<const char*, const char*> claims[] = {{"IPT", ".ipt"}, {"TLS", ".tls"}, {"RST", ".rst"}};
  for (const auto& [sub, extension] : claims) {
    const std::string folder = platform::path::join(checkOut, sub);
    if (platform::isDirectory(folder)) SafeFile::removeUnfinishedClaims(folder, extension);
  }
}

}  // namespace Startup
