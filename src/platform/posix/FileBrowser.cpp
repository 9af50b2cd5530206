/*
 * Offers no file browser on POSIX: both functions answer false, whatever the path.
 */
#include "platform/FileBrowser.h"

namespace platform {

bool hasFileBrowserCall() { return false; }

bool openInFileBrowser(const std::string&) { return false; }

}  // namespace platform
