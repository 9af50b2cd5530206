/*
 * Gives a console program its arguments as narrowed wide text, byte-exact standard streams, a
 * console test and a handler for Ctrl+C and Ctrl+Break. The handler function sits in one atomic
 * shared by the process, which InterruptHandler sets and onControl reads on another thread.
 */
#include "platform/Console.h"

#include "platform/win32/Win32Text.h"
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<InterruptHandler::Function> current{nullptr};

// Runs on a thread that the system starts for the event.
BOOL WINAPI onControl(DWORD event) {
  // FALSE passes the event on to the next handler, in the end the system's own.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterruptHandler::Function f = current.load();
  if (f == nullptr) return FALSE;
  f();
  return TRUE;
}

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  for (int i = 1; i < count; ++i) args.push_back(win32::narrow(wide[i]));
  LocalFree(wide);
  return args;
}

void useBinaryStandardStreams() {
  // Text mode would write "\n" as "\r\n" and change input likewise.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool isTerminal(std::FILE* stream) {
  DWORD mode = 0;
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

InterruptHandler::InterruptHandler(Function handler) {
  current.store(handler);
  SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptHandler::~InterruptHandler() {
  // Unregistered first, then the function is cleared.
  SetConsoleCtrlHandler(onControl, FALSE);
  current.store(nullptr);
}

}  // namespace platform
