/*
 * Returns a default LockKeys, since no key state is read.
 */
#include "platform/LockKeys.h"

namespace platform {

LockKeys lockKeys() { return {}; }

}  // namespace platform
