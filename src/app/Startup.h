// What start-up does before any window: the single-instance rule, the log and
// the CheckOut folder.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace Startup {

// The name of the system-wide lock that keeps the desktop program single.
inline constexpr const char* kInstanceLockName = "ZelkQuorvanta5_Mutex";

// Takes the single-instance lock; nullptr when another instance holds it
// (the caller shows "이미 실행되고 있습니다." and ends).
std::unique_ptr<platform::InstanceLock> takeInstanceLock();

// Opens the log and makes appFolder + "CheckOut" (failures are not fatal).
void openLogAndOutput();

}  // namespace Startup
