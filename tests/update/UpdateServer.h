// A web server on the loopback address for the update tests: serve.py on a
// free port, serving one folder, stopped when the object goes or, should the
// test program die first, when the test program ends.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class UpdateServer {
 public:
  // Serves `folder`; requests are logged to `requestLog` when it is not "".
  explicit UpdateServer(const std::string& folder, const std::string& requestLog = "");
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // "http://127.0.0.1:PORT/" + path
  std::string url(const std::string& path) const;

  // A loopback port on which nothing listens (bound, then given back).
  static int unusedPort();

 private:
  pid_t pid_ = -1;
  int port_ = -1;
  int lifeline_ = -1;  // the writing end of the server's standard input
};

}  // namespace testing_support
