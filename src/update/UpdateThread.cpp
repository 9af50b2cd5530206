#include "update/UpdateThread.h"

#include <system_error>

#include "core/Logger.h"

UpdateThread::~UpdateThread() { wait(); }

bool UpdateThread::start() {
  if (started_) return false;
  started_ = true;
  running_.store(true);
  try {
    thread_ = std::thread([this] {
      succeeded_.store(runUpdate(job_, observer_));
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
