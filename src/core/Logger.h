// The one diagnostic log of the process: one file per computer, user and day
// under the program folder's CheckOut/LOGS. Every failure the system meets is
// written here as one line "HH:MM:SS - message" followed by CR LF.
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Logger {
 public:
  // The process-wide logger (constructed closed).
  static Logger& instance();

  Logger() = default;
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Opens (creating or appending) the day's log file in CheckOut/LOGS of the
  // program folder `programFolder` (native, ending in "/"). False when the
  // folder cannot be made or the file cannot be opened; every later write is
  // then dropped. Calling it again closes the current file first. `errorOut`
  // receives the system's text on failure.
  bool open(const std::string& programFolder, std::string* errorOut = nullptr);
  void close();
  bool isOpen() const;
  // Native path of the open log file ("" when closed).
  std::string path() const;

  // Appends one line and flushes it. Always true. Any thread may call it.
  bool write(const std::string& message);

  // Listeners see every message written while they are registered, whether or
  // not the file is open (the command line shows damage reasons with them).
  using Listener = std::function<void(const std::string& message)>;
  int addListener(Listener listener);
  void removeListener(int id);

  // A line of outside input as a message shows it: itself when it has at
  // most kExcerptBytes bytes, else its first bytes (a double-byte character
  // kept whole) followed by "… (N bytes)", N its length. A refused row of a
  // hundred megabytes must not be copied into the log and onto the screen.
  static constexpr size_t kExcerptBytes = 300;
  static std::string excerpt(std::string_view line);

  // The file name for a computer, a user and a date stamp: characters that
  // cannot stand in a file name are replaced by "_" (names in native form).
  static std::string fileNameFor(const std::string& computer, const std::string& user,
                                 const std::string& date);

 private:
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool opened_ = false;
  std::string path_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

// While it lives, the messages that its thread writes to the log are only
// counted: neither written nor shown to listeners. For work done ahead on a
// worker that is done again, in order, on the owning thread when it would
// have logged anything.
class LogHold {
 public:
  LogHold();
  ~LogHold();
  LogHold(const LogHold&) = delete;
  LogHold& operator=(const LogHold&) = delete;
  // How many messages were held back.
  size_t held() const { return held_; }

 private:
  friend class Logger;
  LogHold* outer_;
  size_t held_ = 0;
};

// Records the messages written to the log while it lives (for tests and for
// commands that explain a failure).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  int id_;
};
