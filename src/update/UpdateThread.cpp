/*
 * Runs runUpdate() once on its own thread and keeps the outcome for the owner, who reads it after
 * wait().
 */
#include "update/UpdateThread.h"

#include <system_error>

#include "core/Logger.h"
#include "platform/ThreadFaults.h"

UpdateThread::~UpdateThread() { wait(); }

bool UpdateThread::start() {
  if (started_) return false;
  started_ = true;
  if (platform::threadStartRefused()) {
    Logger::instance().write("CHECKLIST UPDATE : THREAD NULL");
    return false;
  }
  // Set before the thread exists: set afterwards, it could overwrite the false of a worker that
  // had already ended.
  running_.store(true);
  try {
    thread_ = std::thread([this] {
      outcome_ = runUpdate(job_, observer_);
      succeeded_.store(outcome_.allSucceeded);
      running_.store(false);
    });
  } catch (const std::system_error&) {
    running_.store(false);
    Logger::instance().write("CHECKLIST UPDATE : THREAD NULL");
    return false;
  }
  return true;
}

void UpdateThread::wait() {
  if (thread_.joinable()) thread_.join();
}
