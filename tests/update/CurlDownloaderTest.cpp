/*
 * These tests run CurlDownloader against a small local UpdateServer and check that the target file
 * exists only after a complete, successful answer within the size limit. Files placed beside a
 * served one, ending in .cut or .slow, make the server break off or trickle its answer. The last
 * test is about the server itself: a forked child starts one and dies without cleaning up, and the
 * parent watches through /proc until the server has ended too.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "UpdateServer.h"
#include "update/CurlDownloader.h"

using namespace testing_support;

namespace {

TEST(CurlDownloader, OnlyACompleteSuccessfulAnswerWithinTheLimitLandsInTheFile) {
  TempDir www;
  TempDir target;
  writeFile(www.file("list.dat"), std::string(1000, 'x'));
  writeFile(www.file("short.dat"), std::string(1000, 'y'));
  writeFile(www.file("short.dat.cut"), "");
  writeFile(www.file("empty.dat"), "");
  std::filesystem::create_directory(www.file("folder"));
  writeFile(www.file("folder/index.html"), "<html>index</html>");
  // Kept in the target folder, outside the folder being served.
  const std::string requests = target.file("requests.log");
  UpdateServer server(www.path(), requests);
  ASSERT_TRUE(server.running());

  // The size limit is inclusive: 1000 bytes pass at a limit of 1000 and fail at 999. An empty file
  // counts as a success. The folder is asked for without a final "/", which the server answers
  // with a redirect.
  struct Case {
    const char* label;
    std::string url;
    std::int64_t limit;
    bool ok;
    std::string body;
    std::string error;  // the start of the error text
  } cases[] = {
      {"whole file", server.url("list.dat"), 1000, true, std::string(1000, 'x'), ""},
      {"empty file", server.url("empty.dat"), 1000, true, "", ""},
      {"redirect followed", server.url("folder"), 1000, true, "<html>index</html>", ""},
      {"not found", server.url("missing.dat"), 1000, false, "", "the server answered with status 404"},
      {"over the limit", server.url("list.dat"), 999, false, "", "the answer is larger than 999 bytes"},
      {"cut short", server.url("short.dat"), 5000, false, "", ""},
      {"nobody listening", "http://127.0.0.1:" + std::to_string(UpdateServer::unusedPort()) + "/x", 1000,
       false, "", ""},
      {"not http", "file:///etc/hostname", 1000, false, "", ""},
  };
  CurlDownloader downloader(5, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = target.file("out.dat");
    // The old content must be replaced on success and gone on failure, so a caller can never take
    // it for the new download.
    writeFile(path, "previous");
    std::string error;
    EXPECT_EQ(downloader.download(c.url, path, c.limit, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(readFile(path), c.body);
      EXPECT_EQ(error, "");
    } else {
      EXPECT_FALSE(exists(path));
      EXPECT_FALSE(error.empty());
      // Where c.error is empty this holds for any text, so those cases only require that some
      // error is given.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  // Every request asks past any cache.
  const std::string log = readFile(requests);
  EXPECT_NE(log.find("/list.dat\tno-cache\n"), std::string::npos) << log;
  // A log line ends with the request's cache header, so a tab right before the line end would be a
  // request sent without one.
  EXPECT_EQ(log.find("\t\n"), std::string::npos) << log;
}

TEST(CurlDownloader, AServerThatTricklesFailsAtTheLowSpeedLimit) {
  TempDir www;
  TempDir target;
  // 100 bytes at once, then one byte a second: 15 minutes for the whole file.
  writeFile(www.file("list.dat"), std::string(1000, 'x'));
  writeFile(www.file("list.dat.slow"), "");
  UpdateServer server(www.path());
  ASSERT_TRUE(server.running());
  // The total time-out is far away; the low-speed limit (1 KiB/s over two
  // seconds) is what ends the download.
  CurlDownloader downloader(5, 20, 1024, 2);
  const std::string path = target.file("out.dat");
  std::string error;
  EXPECT_FALSE(downloader.download(server.url("list.dat"), path, 5000, error));
  // The text names the low-speed limit, which proves that neither the 20 seconds nor the size
  // limit ended the download.
  EXPECT_EQ(error, "the server sent less than 1024 bytes a second for 2 seconds");
  EXPECT_FALSE(exists(path));
}

// True once the process `pid` has ended (gone, or a zombie that its new
// parent has not reaped yet).
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The line reads "pid (name) state ...", and the name may itself hold blanks or brackets. Only
  // the last ")" surely ends it, and the state letter follows.
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0 ||
         line.compare(close + 1, 3, " X ") == 0;
}

TEST(UpdateServer, EndsWithTheTestProgramEvenWhenThatDiesWithoutCleaningUp) {
  TempDir www;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A test program that fails hard: no destructor runs.
    close(report[0]);
    UpdateServer server(www.path());
    // The pid goes through the pipe because the child's memory is a separate copy. A value of -1
    // tells the parent that no server started.
    const pid_t pid = server.running() ? server.pid() : -1;
    if (write(report[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) _exit(2);
    _exit(1);
  }
  // While the parent held its own write end open, the read below could never see the end of the
  // pipe.
  close(report[1]);
  pid_t serverPid = -1;
  ASSERT_EQ(read(report[0], &serverPid, sizeof serverPid), static_cast<ssize_t>(sizeof serverPid));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GT(serverPid, 0);
  bool gone = false;
  // Waits up to 200 * 50 ms, that is 10 seconds, and stops as soon as the server is gone.
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ended(serverPid);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Keeps a failed run from leaving a server process behind.
  if (!gone) kill(serverPid, SIGKILL);
  EXPECT_TRUE(gone) << "the server outlived its test program";
}

}  // namespace
