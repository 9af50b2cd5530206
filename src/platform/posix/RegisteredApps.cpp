/*
 * Offers an empty list of registered applications, which opens without error and yields no entry,
 * and reads environment variables.
 */
#include "platform/RegisteredApps.h"

#include <cstdlib>

namespace platform {

namespace {

// A POSIX system keeps no list of registered applications.
class NoRegisteredApps : public RegisteredApps {
 public:
  bool open() override { return true; }
  bool entryName(int, std::string&) override { return false; }
  bool entryPath(const std::string&, std::string&) override { return false; }
  void close() override {}
};

}  // namespace

std::unique_ptr<RegisteredApps> systemRegisteredApps() { return std::make_unique<NoRegisteredApps>(); }

bool environmentVariable(const std::string& name, std::string& value) {
  // Cleared first, so a failure leaves it empty. A variable set to empty text still returns true.
  value.clear();
  if (name.empty()) return false;
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return false;
  value = v;
  return true;
}

}  // namespace platform
