// The console side of a command-line program: its arguments, the standard
// streams and Ctrl+C. POSIX in posix/Console.cpp, Windows in
// win32/Console.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, in the encoding that
// inputCharset() of TextCodec.h names. POSIX: argv as given. Windows: UTF-8
// from the wide command line (GetCommandLineW), not the ANSI argv, so that
// no character the ANSI code page lacks is lost.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Puts the standard streams into binary mode: what the program writes is
// what arrives (Windows would otherwise add a CR before every LF).
void useBinaryStandardStreams();

// True when `stream` is a terminal (a console on Windows).
bool isTerminal(std::FILE* stream);

// While the object lives, Ctrl+C calls `handler` instead of ending the
// program. The handler runs on a thread of the system's choosing (POSIX: in
// a signal handler), so it may only set an atomic flag.
class InterruptHandler {
 public:
  using Function = void (*)();
  explicit InterruptHandler(Function handler);
  ~InterruptHandler();
  InterruptHandler(const InterruptHandler&) = delete;
  InterruptHandler& operator=(const InterruptHandler&) = delete;
};

}  // namespace platform
