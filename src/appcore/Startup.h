// What start-up does before any window: the single-instance rule, the log and
// the CheckOut folder.
#pragma once

#include <memory>

#include "core/ProgramContext.h"
#include "platform/Platform.h"

namespace Startup {

// The name of the system-wide lock that keeps the desktop program single.
inline constexpr const char* kInstanceLockName = "ZelkQuorvanta5_Mutex";

// Takes the single-instance lock; nullptr when another instance holds it
// (the caller shows "이미 실행되고 있습니다." and ends).
std::unique_ptr<platform::InstanceLock> takeInstanceLock();

// Points AppUtil's program folder at the context's folder, opens the log
// there, makes its "CheckOut" folder (failures are not fatal) and cleans up
// after killed runs (cleanUpAfterKilledRuns). `lock`, the single-instance
// lock the program took: when its file could not be made the program runs
// all the same (a second instance is then not kept out), and the log says
// so: "INSTANCE LOCK FAIL : " and the system's reason.
void openLogAndOutput(const ProgramContext& context, const platform::InstanceLock* lock = nullptr);

// Puts back master lists that a killed update left missing
// (repairMasterLists) and removes the stale temporary files of killed saves
// in the program folder and in CheckOut/IPT, TLS and RST (and the report
// folders below RST). Both front ends
// call it at start-up, after the log is open.
void cleanUpAfterKilledRuns(const ProgramContext& context);

}  // namespace Startup
