/*
 * Downloads one URL with a WinHTTP GET into a C stream that the caller has opened. httpDownload
 * splits the URL, opens session, connection and request in that order, checks status and announced
 * length, then copies the body piece by piece under limits on size, total time and speed. Each
 * failure returns false with a sentence in `error`. The stream is neither flushed nor closed here,
 * and after a failure it may already hold part of the body.
 */
#include "platform/HttpDownload.h"

#include "platform/win32/Win32Text.h"
// after windows.h
#include <winhttp.h>

#include <cerrno>
#include <vector>

#include "platform/Platform.h"

namespace platform {

namespace {

// Owns one WinHTTP handle and closes it on every way out of a scope. Copying is disabled because
// two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HINTERNET h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_ != nullptr) WinHttpCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// Turns a WinHTTP error code into text for the user; codes without a sentence of their own keep
// their number.
std::string failureText(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "the server did not answer in time";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server's name is not known";
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "cannot connect to the server";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return "the server's certificate is not trusted";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "too many redirects, or a redirect to another protocol";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "the server's answer is not HTTP";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
      return "the address is not an HTTP or HTTPS URL";
    default:
      return "the download failed (error " + std::to_string(code) + ")";
  }
}

// Reads a header as a 32-bit number; the result is false when the header is missing or is not a
// number.
bool queryNumber(HINTERNET request, DWORD what, DWORD& value) {
  DWORD size = sizeof value;
  return WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &value,
                             &size, WINHTTP_NO_HEADER_INDEX) != 0;
}

// The Content-Length header, -1 when there is none.
std::int64_t contentLength(HINTERNET request) {
  // Read as text because a numeric query fills a 32-bit DWORD, too small for lengths of 4 GiB and
  // more. A value that does not fit the buffer makes the query fail and counts as no length.
  wchar_t buffer[32];
  DWORD size = sizeof buffer;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, buffer, &size,
                           WINHTTP_NO_HEADER_INDEX))
    return -1;
  std::int64_t n = 0;
  for (const wchar_t* p = buffer; *p != 0; ++p) {
    // Anything but digits makes the length unknown. "1048" builds up as 1, 10, 104, 1048.
    if (*p < L'0' || *p > L'9') return -1;
    n = n * 10 + (*p - L'0');
  }
  return n;
}

}  // namespace

bool hasSystemHttp() { return true; }

// Returns true only when the whole body was handed to `file`. `errno` values from writing and
// WinHTTP codes both end up as text in `error`, which is empty on success.
bool httpDownload(const HttpRequest& r, std::FILE* file, std::string& error) {
  error.clear();
  const ULONGLONG start = GetTickCount64();
  const ULONGLONG totalMs = static_cast<ULONGLONG>(r.totalTimeoutSeconds) * 1000;
  const std::wstring url = win32::widen(r.url);

  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks WinHttpCrackUrl to point into `url` instead of
  // copying. So `url` has to outlive `parts`, and the pieces have no closing zero: the strings
  // below are built with their lengths.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    error = "the address is not an HTTP or HTTPS URL";
    return false;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra part holds the query from the "?" on, which the request needs behind the path.
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  // The session, connection and request are locals declared in this order, so they are closed in
  // reverse, each child before its parent.
  Handle session(WinHttpOpen(L"Quorvanta-update", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    error = failureText(GetLastError());
    return false;
  }
  // A read that waits lowSpeedSeconds for any byte at all fails; the rate
  // and the total time are checked below.
  const int connectMs = static_cast<int>(r.connectTimeoutSeconds * 1000);
  // Without a speed limit the total time serves as the longest wait for one receive.
  const int receiveMs =
      static_cast<int>((r.lowSpeedSeconds > 0 ? r.lowSpeedSeconds : r.totalTimeoutSeconds) * 1000);
  // The four times are for resolving the name, connecting, sending and receiving.
  WinHttpSetTimeouts(session.get(), connectMs, connectMs, receiveMs, receiveMs);
  DWORD redirects = static_cast<DWORD>(r.maxRedirects);
  WinHttpSetOption(session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);

  Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) {
    error = failureText(GetLastError());
    return false;
  }
  DWORD flags = WINHTTP_FLAG_REFRESH;  // no cached copy
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= WINHTTP_FLAG_SECURE;
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) {
    error = failureText(GetLastError());
    return false;
  }
  // A redirect from HTTPS down to HTTP is refused, so a download begun encrypted does not go on in
  // the open.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  const wchar_t* headers = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
  // The length -1 lets WinHTTP measure the zero-terminated headers itself. The status can be read
  // only after WinHttpReceiveResponse has succeeded.
  if (!WinHttpSendRequest(request.get(), headers, static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                          0) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    error = failureText(GetLastError());
    return false;
  }
  DWORD status = 0;
  if (!queryNumber(request.get(), WINHTTP_QUERY_STATUS_CODE, status)) {
    error = "the server's answer is not HTTP";
    return false;
  }
  // Redirects have been followed by now, so the body of anything outside 200 to 299 is not the
  // file asked for.
  if (status < 200 || status > 299) {
    error = "the server answered with status " + std::to_string(status);
    return false;
  }
  // Lets an answer that is too large fail before a byte is written. An unknown length is -1 and
  // passes, and the count in the loop then guards the limit.
  const std::int64_t expected = contentLength(request.get());
  if (expected > r.maxBytes) {
    error = "the answer is larger than " + std::to_string(r.maxBytes) + " bytes";
    return false;
  }

  std::vector<char> buffer(64 * 1024);
  std::int64_t written = 0;
  // Speed is measured over windows that follow one another, each starting with a fresh byte count.
  ULONGLONG windowStart = GetTickCount64();
  std::int64_t windowBytes = 0;
  for (;;) {
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      const DWORD code = GetLastError();
      // A timeout here means no data came for the whole receive wait, so it is reported as a slow
      // server. Other failures count as a cut only when the length was announced.
      error = code == ERROR_WINHTTP_TIMEOUT
                  ? "the server sent less than " + std::to_string(r.lowSpeedBytes) + " bytes a second for " +
                        std::to_string(r.lowSpeedSeconds) + " seconds"
                  : (expected >= 0 ? "the answer was cut short" : failureText(code));
      return false;
    }
    // A successful read of zero bytes marks the end of the body.
    if (got == 0) break;
    // Checked before writing, so the file never receives more than `maxBytes`.
    if (written + got > r.maxBytes) {
      error = "the answer is larger than " + std::to_string(r.maxBytes) + " bytes";
      return false;
    }
    if (std::fwrite(buffer.data(), 1, got, file) != got) {
      error = "cannot write the file: " + errorText(errno != 0 ? errno : EIO);
      return false;
    }
    written += got;
    windowBytes += got;
    const ULONGLONG now = GetTickCount64();
    // Measured from the start of the function, so connecting counts too. It runs only after a read
    // returns, hence a wait inside a read is bounded by the receive timeout alone. A total of 0
    // turns the limit off.
    if (totalMs > 0 && now - start > totalMs) {
      error = "the download took longer than " + std::to_string(r.totalTimeoutSeconds) + " seconds";
      return false;
    }
    // With 1000 bytes and 30 seconds, a window closes after at least 30 seconds and must have
    // brought 30000 bytes. A short stall passes if the rest of the window makes up for it.
    if (r.lowSpeedSeconds > 0 && now - windowStart >= static_cast<ULONGLONG>(r.lowSpeedSeconds) * 1000) {
      if (windowBytes < static_cast<std::int64_t>(r.lowSpeedBytes) * r.lowSpeedSeconds) {
        error = "the server sent less than " + std::to_string(r.lowSpeedBytes) + " bytes a second for " +
                std::to_string(r.lowSpeedSeconds) + " seconds";
        return false;
      }
      windowStart = now;
      windowBytes = 0;
    }
  }
  // A connection that closes early can look like a normal end, so the count is compared with the
  // announced length when there is one.
  if (expected >= 0 && expected != written) {
    error = "the answer was cut short";
    return false;
  }
  return true;
}

}  // namespace platform
