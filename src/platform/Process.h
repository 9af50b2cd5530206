// Running another program and waiting for it: no shell in between, the
// arguments passed as they are.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
  int exitCode = -1;  // 128 + the signal number for a program that a signal ended (POSIX)
  std::string out;    // its standard output
  std::string err;    // its standard error
};

// Runs the program at the native path `argv[0]` with the other arguments,
// feeds `input` to its standard input and collects both outputs. False when
// the program cannot be started. Any thread.
bool runProcess(const std::vector<std::string>& argv, const std::string& input, ProcessResult& result);

}  // namespace platform
