/*
 * Supplies the program's arguments, a terminal test and a scoped SIGINT handler. While an
 * InterruptHandler lives, the signal reaches its function through onSignal and the slot `current`;
 * its destructor puts the earlier action back. The slot and the saved action are shared by the
 * process, so the lifetimes of two such objects must not overlap.
 */
#include "platform/Console.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<InterruptHandler::Function> current{nullptr};
struct sigaction previous;

void onSignal(int) {
  // One load, so the pointer tested is the pointer called even if the destructor clears the slot
  // in between.
  InterruptHandler::Function f = current.load();
  if (f != nullptr) f();
}

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

// POSIX streams make no difference between text and binary mode.
void useBinaryStandardStreams() {}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

InterruptHandler::InterruptHandler(Function handler) {
  // Stored before the signal action is installed, so the first signal already finds the function.
  // The destructor goes the opposite way.
  current.store(handler);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous);
}

InterruptHandler::~InterruptHandler() {
  sigaction(SIGINT, &previous, nullptr);
  current.store(nullptr);
}

}  // namespace platform
