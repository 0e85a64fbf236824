#!/usr/bin/env python3
"""Serves the built page (build/web/site) on 127.0.0.1 only and prints its address.

    web/serve.py                 # http://127.0.0.1:8080/
    web/serve.py --port 0        # any free port; the first line printed says which
    web/serve.py --site DIR      # another folder (the tests serve a made-up one)

Only what lies inside the folder is served: a path that leads out of it (through "..", escaped
or not, or a symbolic link pointing outside) is 404, as is a folder without an index.html (no
listings). A NUL byte in the path, raw or as %00, or a backslash is 400. The Host header must
name the loopback (127.0.0.1, localhost or [::1], any port): any other, or none, is 403
Forbidden, so a page whose name was rebound to 127.0.0.1 cannot read this one. Each refusal is
one line on standard error, --quiet or not.

A file with a Brotli (NAME.br) or gzip (NAME.gz) twin beside it is answered with the twin when
the request's Accept-Encoding takes that coding (Brotli first), with Content-Encoding and
Vary: Accept-Encoding. A name carrying a content hash (NAME-0123456789ab.EXT, as web/site.py
names them) may be kept for good (Cache-Control: public, max-age=31536000, immutable); any other
file, index.html and sw.js among them, is checked again on each use (no-cache).

One request per connection (HTTP/1.0). A visitor has --timeout seconds (10) from connecting to
send its whole request, and a send to it may stall no longer: an idle connection is closed then,
and one that trickles its headers a byte at a time is cut off at that deadline. A connection
waits for its first byte without a worker; at most --workers (32) are served at once, and one
past that is answered 503 at once. Waiting connections are bounded by the open file limit: a new
visitor past that bound closes the one that has waited longest, so idle connections never keep
the next visitor out.
"""
import argparse
import collections
import errno
import functools
import http
import http.server
import io
import os
import pathlib
import re
import resource
import selectors
import socket
import sys
import threading
import time
import urllib.parse

SITE = pathlib.Path(__file__).resolve().parent.parent / "build" / "web" / "site"

LOOPBACK_HOST = re.compile(r"(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?")
HASHED = re.compile(r".*-[0-9a-f]{12}\.[A-Za-z0-9]+")
TWINS = (("br", ".br"), ("gzip", ".gz"))  # in the order of preference
KEEP_FOR_GOOD = "public, max-age=31536000, immutable"


def accepted_codings(header):
    """The content codings an Accept-Encoding header takes (q above 0), lower case."""
    codings = set()
    for item in (header or "").split(","):
        name, _, params = item.strip().partition(";")
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            codings.add(name.strip().lower())
    return codings


class DeadlineReader(io.RawIOBase):
    """Reads a connection's request until a deadline, however the bytes trickle in."""

    def __init__(self, connection, deadline, send_timeout):
        super().__init__()
        self.connection, self.deadline, self.send_timeout = connection, deadline, send_timeout

    def readable(self):
        return True

    def readinto(self, buffer):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request did not come in time")
        self.connection.settimeout(left)
        try:
            return self.connection.recv_into(buffer)
        finally:
            self.connection.settimeout(self.send_timeout)


class PageHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # one request per connection: a worker never waits for a next
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".pack": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    def __init__(self, *args, deadline=None, **kwargs):
        self.deadline = time.monotonic() + 10 if deadline is None else deadline
        super().__init__(*args, **kwargs)

    def setup(self):
        super().setup()
        self.rfile = io.BufferedReader(DeadlineReader(self.connection, self.deadline,
                                                      self.server.timeout))

    def end_headers(self):
        # A rebuilt page is picked up by a reload; a hashed name never changes its content.
        self.send_header("Cache-Control", getattr(self, "cache_control", "no-cache"))
        if getattr(self, "vary", False):
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def log_message(self, format, *args):  # noqa: A002 (the base class's name)
        if self.server.verbose:
            super().log_message(format, *args)

    def refuse(self, status, why):
        shown = self.path.encode("unicode_escape", "backslashreplace").decode("ascii")[:200]
        sys.stderr.write(f"serve: {status.value} for {self.command} {shown}: {why}\n")
        self.send_error(status)

    def refusal(self):
        """Why this request gets no file (a status and a reason), or None."""
        host = (self.headers.get("Host") or "").strip().lower()
        if not LOOPBACK_HOST.fullmatch(host):
            return http.HTTPStatus.FORBIDDEN, f"Host {host!r} is not the loopback"
        path = urllib.parse.urlsplit(self.path).path
        decoded = urllib.parse.unquote(path, errors="surrogateescape")
        if "\0" in self.path or "\0" in decoded:
            return http.HTTPStatus.BAD_REQUEST, "a NUL byte in the path"
        if "\\" in decoded:
            return http.HTTPStatus.BAD_REQUEST, "a backslash in the path"
        # What the base class would open, with every link followed: it must stay inside.
        root = os.path.realpath(self.directory)
        target = self.translate_path(self.path)
        candidates = [target]
        if os.path.isdir(target):
            candidates += [os.path.join(target, name) for name in ("index.html", "index.htm")]
        for candidate in candidates:
            if not os.path.lexists(candidate):
                continue
            real = os.path.realpath(candidate)
            if os.path.commonpath([root, real]) != root:
                return http.HTTPStatus.NOT_FOUND, "it leads out of the site"
        return None

    def inside(self, path):
        root = os.path.realpath(self.directory)
        return os.path.commonpath([root, os.path.realpath(path)]) == root

    def send_head(self):
        self.cache_control, self.vary = "no-cache", False
        problem = self.refusal()
        if problem:
            self.refuse(*problem)
            return None
        path = self.translate_path(self.path)
        if os.path.isdir(path) and urllib.parse.urlsplit(self.path).path.endswith("/"):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        if HASHED.fullmatch(os.path.basename(path)):
            self.cache_control = KEEP_FOR_GOOD
        twins = [(coding, path + suffix) for coding, suffix in TWINS
                 if os.path.isfile(path + suffix) and self.inside(path + suffix)]
        self.vary = bool(twins)
        accepted = accepted_codings(self.headers.get("Accept-Encoding"))
        for coding, twin in twins:
            if coding in accepted:
                return self.send_twin(path, twin, coding)
        return super().send_head()

    def send_twin(self, path, twin, coding):
        try:
            f = open(twin, "rb")
        except OSError:
            self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
            return None
        try:
            stat = os.fstat(f.fileno())
            self.send_response(http.HTTPStatus.OK)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", coding)
            self.send_header("Content-Length", str(stat.st_size))
            self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

    def list_directory(self, path):
        self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
        return None


BUSY = (b"HTTP/1.0 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Type: text/plain\r\n"
        b"Content-Length: 5\r\nConnection: close\r\n\r\nbusy\n")


class PageServer:
    """Accepts on one thread and keeps connections there until their first byte comes; a bounded
    pool of worker threads answers them. Each open connection costs a file, the open file limit
    is never reached: that bound is kept for the ones waiting, a worker holds two (its connection
    and the file it sends) and a few are kept for the server itself."""

    RESERVED = 16  # the standard streams, the listening socket, the selector, Python's own

    def __init__(self, address, handler, timeout=10.0, workers=32, verbose=False):
        self.handler, self.timeout, self.verbose = handler, timeout, verbose
        files = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
        files = 4096 if files == resource.RLIM_INFINITY else min(files, 4096)
        room = max(files - self.RESERVED, 3)
        self.workers = max(1, min(workers, room // 4))
        self.waiting_bound = max(1, room - 2 * self.workers - 1)
        self.free = threading.BoundedSemaphore(self.workers)
        self.waiting = collections.OrderedDict()  # socket -> (address, accepted at), oldest first
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.listener.bind(address)
            self.listener.listen(128)
        except OSError:
            self.listener.close()
            raise
        self.listener.setblocking(False)
        self.server_address = self.listener.getsockname()
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ)

    def serve_forever(self):
        while True:
            now = time.monotonic()
            oldest = next(iter(self.waiting.values()), None)
            wait = 1.0 if oldest is None else min(1.0, max(0.0, oldest[1] + self.timeout - now))
            for key, _ in self.selector.select(wait):
                if key.fileobj is self.listener:
                    self.accept()
                elif key.fileobj in self.waiting:
                    self.dispatch(key.fileobj)
            self.drop_idle(time.monotonic())

    def accept(self):
        for _ in range(64):  # a burst of visitors, then the waiting ones get their turn
            try:
                connection, address = self.listener.accept()
            except BlockingIOError:
                return
            except OSError as error:
                if error.errno not in (errno.EMFILE, errno.ENFILE):
                    return
                if not self.waiting:
                    time.sleep(0.05)  # every file is a worker's: one is free soon
                    return
                self.close(next(iter(self.waiting)))
                continue
            if len(self.waiting) >= self.waiting_bound:
                self.close(next(iter(self.waiting)))
            connection.setblocking(False)
            self.waiting[connection] = (address, time.monotonic())
            self.selector.register(connection, selectors.EVENT_READ)

    def dispatch(self, connection):
        address, accepted = self.waiting.pop(connection)
        self.selector.unregister(connection)
        if not self.free.acquire(blocking=False):
            sys.stderr.write(f"serve: 503 for {address[0]}:{address[1]}: all {self.workers} "
                             "workers are busy\n")
            try:
                connection.send(BUSY)
                connection.recv(65536)  # what it sent, so the close does not reset the answer
            except OSError:
                pass
            connection.close()
            return
        threading.Thread(target=self.work, args=(connection, address, accepted), daemon=True).start()

    def work(self, connection, address, accepted):
        try:
            connection.settimeout(self.timeout)
            self.handler(connection, address, self, deadline=accepted + self.timeout)
        except Exception as error:  # noqa: BLE001 (a visitor that went away ends only its own)
            if self.verbose:
                sys.stderr.write(f"serve: {address[0]}:{address[1]}: {error!r}\n")
        finally:
            try:
                connection.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            connection.close()
            self.free.release()

    def drop_idle(self, now):
        while self.waiting:
            connection, (_, accepted) = next(iter(self.waiting.items()))
            if now - accepted < self.timeout:
                return
            self.close(connection)

    def close(self, connection):
        self.waiting.pop(connection, None)
        self.selector.unregister(connection)
        connection.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080, help="0 picks a free one")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    parser.add_argument("--site", type=pathlib.Path, default=SITE, help="the folder to serve")
    parser.add_argument("--timeout", type=float, default=10.0,
                        help="seconds a visitor has to send its request, and a send may stall")
    parser.add_argument("--workers", type=int, default=32, help="requests answered at once")
    args = parser.parse_args()
    site = args.site.resolve()
    if not (site / "index.html").is_file():
        sys.exit(f"serve: no page in {site}; make it with web/build")
    handler = functools.partial(PageHandler, directory=str(site))
    try:
        server = PageServer(("127.0.0.1", args.port), handler, timeout=args.timeout,
                            workers=args.workers, verbose=not args.quiet)
    except OSError as error:
        sys.exit(f"serve: cannot listen on 127.0.0.1:{args.port} ({error.strerror})")
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
