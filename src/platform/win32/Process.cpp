/*
 * Runs a child process with its three standard streams on pipes and collects its output, error
 * output and exit code. The argument list becomes one command line that the child can split into
 * the same arguments again. Once the child runs, one thread feeds its input, another drains its
 * error output and the calling thread drains its output; the wait for the process comes after all
 * three have ended.
 */
#include "platform/Process.h"

#include <algorithm>
#include <thread>

#include "platform/win32/Win32Text.h"

namespace platform {

namespace {

// One argument quoted as CommandLineToArgvW and the C runtime split it again.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument still needs its quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them, so a run before a quote is doubled and
    // one more escapes the quote: one backslash and a quote become three backslashes and a quote.
    if (c == L'"')
      out.append(backslashes * 2 + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote comes next, so a trailing run is doubled: an argument with a blank that ends
  // in one backslash ends in two before that quote.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

void readAll(HANDLE h, std::string& into) {
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
}

}  // namespace

bool runProcess(const std::vector<std::string>& args, const std::string& input, ProcessResult& result) {
  result = ProcessResult();
  if (args.empty()) return false;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
         errWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return false;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    CloseHandle(inRead);
    CloseHandle(inWrite);
    return false;
  }
  if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    for (HANDLE h : {inRead, inWrite, outRead, outWrite}) CloseHandle(h);
    return false;
  }
  // Our ends stay ours.
  for (HANDLE h : {inWrite, outRead, errRead}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inRead;
  start.hStdOutput = outWrite;
  start.hStdError = errWrite;
  std::wstring commandLine;
  for (const std::string& a : args) {
    if (!commandLine.empty()) commandLine.push_back(L' ');
    commandLine += quoted(win32::widen(a));
  }
  const std::wstring program = win32::widePath(args[0]);
  PROCESS_INFORMATION info = {};
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &start, &info);
  // The child has its own copies of these ends. If outWrite or errWrite stayed open here, readAll
  // would never see the end of its pipe.
  for (HANDLE h : {inRead, outWrite, errWrite}) CloseHandle(h);
  if (!started) {
    for (HANDLE h : {inWrite, outRead, errRead}) CloseHandle(h);
    return false;
  }
  // A pipe holds only a limited amount. Writing all input before reading could leave both
  // processes blocked on full pipes, so the three streams are served at the same time.
  std::thread writer([&] {
    size_t off = 0;
    while (off < input.size()) {
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(input.size() - off, 65536));
      // A child that stops reading makes the write fail; the rest of the input is dropped and
      // runProcess still reports the child's result.
      if (!WriteFile(inWrite, input.data() + off, want, &n, nullptr) || n == 0) break;
      off += n;
    }
    // Closing the last write end is what tells the child that its input is over.
    CloseHandle(inWrite);
  });
  std::thread errReader([&] { readAll(errRead, result.err); });
  readAll(outRead, result.out);
  writer.join();
  errReader.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  result.exitCode = static_cast<int>(code);
  return true;
}

}  // namespace platform
