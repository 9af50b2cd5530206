// The fault seam of the file layer, the same on every system.
#include "platform/FileFaults.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Fault {
  FileStep step;
  std::string pathPart;
  int countdown;  // steps still to let through before this one fires
  int err;
};

// A static inside the function is built at first use, so a fault can be armed while other files'
// statics are still being initialised.
std::mutex& faultMutex() {
  static std::mutex m;
  return m;
}
std::vector<Fault>& faults() {
  static std::vector<Fault> f;
  return f;
}
// Mirrors the list's size and is stored only under the mutex, so the usual unarmed step costs one
// load and no lock.
std::atomic<int> armed{0};

}  // namespace

void injectFileFault(FileStep step, const std::string& pathPart, int nth, int err) {
  std::lock_guard<std::mutex> lock(faultMutex());
  // With `nth` 3 the countdown is 2: two matching steps pass and the third fails. Zero or a
  // negative `nth` acts as 1, and an `err` of 0 becomes 5, since 0 would read as success.
  faults().push_back({step, pathPart, nth > 1 ? nth - 1 : 0, err != 0 ? err : 5});
  armed = static_cast<int>(faults().size());
}

void clearFileFaults() {
  std::lock_guard<std::mutex> lock(faultMutex());
  faults().clear();
  armed = 0;
}

int pendingFileFaults() { return armed.load(); }

namespace detail {

bool fileFaultFires(FileStep step, const std::string& path, int& err) {
  if (armed.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> lock(faultMutex());
  auto& list = faults();
  // One step counts down each matching fault it passes, but stops at the one that fires. With
  // `nth` 1 and then 2 armed alike, steps 1 and 3 fail, because step 1 never reaches the second
  // fault.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->step != step || path.find(it->pathPart) == std::string::npos) continue;
    if (it->countdown > 0) {
      --it->countdown;
      continue;
    }
    err = it->err;
    list.erase(it);
    armed = static_cast<int>(list.size());
    return true;
  }
  return false;
}

}  // namespace detail
}  // namespace platform
