/*
 * Sends each message to the registered listeners and then, when a file is open, to the log file as
 * one stamped line. One mutex guards the file, its path and the listener list, so threads may
 * write at the same time. A LogHold catches its own thread's messages before that mutex is
 * reached, and a LogCapture is a listener that stores copies.
 */
#include "core/Logger.h"

#include <ctime>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "platform/LocalTime.h"
#include "platform/Path.h"
#include "platform/Platform.h"

Logger& Logger::instance() {
  static Logger logger;
  return logger;
}

Logger::~Logger() { close(); }

std::string Logger::excerpt(std::string_view line) {
  if (line.size() <= kExcerptBytes) return std::string(line);
  // The part kept ends before a lead byte whose second byte would be cut off.
  constexpr size_t kKept = kExcerptBytes - 44;
  // At most 256 bytes are kept. The walk starts at the front because a second byte can look like a
  // lead byte, so the cut point alone does not show where a character begins. A lead byte at
  // offset 255 would need 257 bytes, so the text ends at 255.
  size_t end = 0;
  while (end < kKept) {
    const auto c = static_cast<unsigned char>(line[end]);
    const size_t width = c >= 0x81 && c <= 0xFE ? 2 : 1;
    if (end + width > kKept) break;
    end += width;
  }
  return std::string(line.substr(0, end)) + codepage::ko("…") + " (" + std::to_string(line.size()) +
         " bytes)";
}

std::string Logger::fileNameFor(const std::string& computer, const std::string& user,
                                const std::string& date) {
  auto clean = [](std::string s) {
    if (s.empty()) return std::string("unknown");
    for (char& c : s) {
      // As a signed char, a byte from 0x80 up would be negative and pass for a control character.
      unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
          c == '>' || c == '|')
        c = '_';
    }
    if (s == "." || s == "..") s = "_";
    return s;
  };
  return clean(computer) + "_" + clean(user) + "_" + date + ".log";
}

bool Logger::open(const std::string& programFolder, std::string* errorOut) {
  // close() takes the mutex itself, so it must run before the lock below. If opening then fails,
  // the logger stays closed.
  close();
  std::string folder = programFolder + "CheckOut/LOGS";
  if (!AppUtil::createFolder(folder)) return false;
  std::string path = platform::path::join(
      folder, fileNameFor(platform::computerName(), platform::userName(), AppUtil::dateStamp(false)));
  int err = 0;
  std::FILE* f = platform::openFile(path, "ab", err);
  std::lock_guard<std::mutex> lock(mutex_);
  if (f == nullptr) {
    if (errorOut != nullptr) *errorOut = platform::errorText(err);
    return false;
  }
  file_ = f;
  opened_ = true;
  path_ = path;
  return true;
}

void Logger::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  opened_ = false;
  path_.clear();
}

bool Logger::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opened_;
}

std::string Logger::path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

namespace {
// The innermost hold of this thread, or null when messages go through.
thread_local LogHold* heldHere = nullptr;
}

// Nested holds form a stack through `outer_`, so they must end in reverse order and on the thread
// that made them.
LogHold::LogHold() : outer_(heldHere) { heldHere = this; }

LogHold::~LogHold() { heldHere = outer_; }

bool Logger::write(const std::string& message) {
  // Only the innermost hold counts the message; the count of an outer one does not rise.
  if (heldHere != nullptr) {
    ++heldHere->held_;
    return true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Listeners run with the mutex held, and it is not recursive: a listener that writes to the log
  // or adds or removes a listener would block itself.
  for (auto& [id, listener] : listeners_) listener(message);
  if (!opened_) return true;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  platform::localTime(now, local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::string line;
  line.reserve(message.size() + 16);
  line += stamp;
  line += " - ";
  line += message;
  line += "\r\n";
  std::fseek(file_, 0, SEEK_END);
  std::fwrite(line.data(), 1, line.size(), file_);
  // Flushing hands the line to the system at once, so it is not lost in the program's buffer after
  // a crash.
  std::fflush(file_);
  return true;
}

int Logger::addListener(Listener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ids count up from 1 and are not given out again after a removal, so an old id cannot remove a
  // newer listener.
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Logger::removeListener(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->first == id) {
      listeners_.erase(it);
      return;
    }
  }
}

LogCapture::LogCapture() {
  // The listener holds `this`, so the capture must stay at its address until it is removed.
  id_ = Logger::instance().addListener([this](const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(message);
  });
}

// Removal waits for the logger's mutex, so no write on another thread is still inside the listener
// when the members go away.
LogCapture::~LogCapture() { Logger::instance().removeListener(id_); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}
