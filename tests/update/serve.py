"""A small web server for the update tests: serves one folder on the loopback
address, on a free port that it prints as its first line of output.

    serve.py FOLDER [REQUEST_LOG]

Each request is appended to REQUEST_LOG as "PATH<TAB>Cache-Control value".
A file NAME answers cut short (the full length announced, half of it sent)
when NAME.cut exists beside it, and at a trickle (its first 100 bytes, then
one byte a second) when NAME.slow exists beside it.

The server ends when its standard input reaches its end: the test program
holds the other end of that pipe, so the server never outlives it, even when
the test program is killed or crashes.
"""
import functools
import http.server
import os
import sys
import threading
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    request_log = None

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        if self.request_log:
            with open(self.request_log, "a") as log:
                log.write("%s\t%s\n" % (self.path, self.headers.get("Cache-Control", "")))
        path = self.translate_path(self.path)
        if os.path.isfile(path) and os.path.exists(path + ".slow"):
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                self.wfile.write(body[:100])
                self.wfile.flush()
                for i in range(100, len(body)):
                    time.sleep(1)
                    self.wfile.write(body[i : i + 1])
                    self.wfile.flush()
            except OSError:
                pass  # the client gave up
            self.close_connection = True
            return
        if os.path.isfile(path) and os.path.exists(path + ".cut"):
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        super().do_GET()


def main():
    folder = sys.argv[1]
    Handler.request_log = sys.argv[2] if len(sys.argv) > 2 else None
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)

    def watch_parent():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
