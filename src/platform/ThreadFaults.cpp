/*
 * Holds one process-wide atomic count of thread starts still to be refused, which each refusal
 * lowers by one.
 */
#include "platform/ThreadFaults.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<int> refusals{0};

}  // namespace

void injectThreadFault(int count) { refusals.store(count > 0 ? count : 0); }

bool threadStartRefused() {
  int left = refusals.load();
  // A failed exchange reloads `left`, so two threads cannot both take the last refusal.
  while (left > 0)
    if (refusals.compare_exchange_weak(left, left - 1)) return true;
  return false;
}

}  // namespace platform
