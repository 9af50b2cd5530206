// quorvanta-cli lists publish: placeholder until the update server's files
// can be prepared.
#include <cstdio>

#include "cli/Cli.h"

namespace cli {

int runListsPublish(const Args&) {
  std::fprintf(stderr, "quorvanta-cli lists publish: not available yet\n");
  return kFailure;
}

}  // namespace cli
