/*
 * Runs a program with `input` on its standard input and collects its output, its error text and
 * its exit code. The input is written and the error text read on threads of their own while the
 * caller's thread reads the output, because a child stuck on one full pipe would stop serving the
 * others. Both threads are joined before the child is waited for.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace platform {

bool runProcess(const std::vector<std::string>& args, const std::string& input, ProcessResult& result) {
  result = ProcessResult();
  if (args.empty()) return false;
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0) return false;
  if (pipe(outPipe) != 0) {
    close(inPipe[0]);
    close(inPipe[1]);
    return false;
  }
  if (pipe(errPipe) != 0) {
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1]}) close(fd);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> all(args);
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // argv[0] is taken as a path and not searched for in PATH. The pointers lead into `all`, which
  // must stay unchanged until here.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends; while it held a write end open, the reads below would never
  // see the end.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    return false;
  }
  std::thread writer([&] {
    size_t off = 0;
    while (off < input.size()) {
      ssize_t n = write(inPipe[1], input.data() + off, input.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    // Closing tells the child that its input has ended.
    close(inPipe[1]);
  });
  std::thread errReader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0)
      result.err.append(buffer, static_cast<size_t>(n));
  });
  char buffer[65536];
  ssize_t n;
  while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
  writer.join();
  errReader.join();
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 9 gives 128 + 9 = 137, as in a shell.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

}  // namespace platform
