// A seam for the tests: thread starts that fail as when the system has no
// thread left to give. The workers that start a thread ask it first.
#pragma once

namespace platform {

// The next `count` calls of threadStartRefused() answer true.
void injectThreadFault(int count = 1);
// True when a test has armed a refusal (each answers once); false otherwise.
// Any thread may call it.
bool threadStartRefused();

}  // namespace platform
