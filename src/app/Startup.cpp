#include "app/Startup.h"

#include "core/AppUtil.h"
#include "core/Logger.h"

namespace Startup {

std::unique_ptr<platform::InstanceLock> takeInstanceLock() {
  auto lock = std::make_unique<platform::InstanceLock>(kInstanceLockName);
  // A lock file that cannot be made does not keep the program from starting.
  if (!lock->acquired() && lock->error() == 0) return nullptr;
  return lock;
}

void openLogAndOutput(const ProgramContext& context) {
  AppUtil::instance().setAppFolder(context.folder);
  Logger::instance().open(context.folder);
  AppUtil::createFolder(context.checkOutFolder());
}

}  // namespace Startup
