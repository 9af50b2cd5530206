#include <gtest/gtest.h>

#include <filesystem>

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
  const std::string requests = target.file("requests.log");
  UpdateServer server(www.path(), requests);
  ASSERT_TRUE(server.running());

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
    writeFile(path, "previous");
    std::string error;
    EXPECT_EQ(downloader.download(c.url, path, c.limit, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(readFile(path), c.body);
      EXPECT_EQ(error, "");
    } else {
      EXPECT_FALSE(exists(path));
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  // Every request asks past any cache.
  const std::string log = readFile(requests);
  EXPECT_NE(log.find("/list.dat\tno-cache\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\t\n"), std::string::npos) << log;
}

}  // namespace
