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
"""
import argparse
import functools
import http
import http.server
import os
import pathlib
import re
import sys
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


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".pack": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080, help="0 picks a free one")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    parser.add_argument("--site", type=pathlib.Path, default=SITE, help="the folder to serve")
    args = parser.parse_args()
    site = args.site.resolve()
    if not (site / "index.html").is_file():
        sys.exit(f"serve: no page in {site}; make it with web/build")
    handler = functools.partial(PageHandler, directory=str(site))
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        sys.exit(f"serve: cannot listen on 127.0.0.1:{args.port} ({error.strerror})")
    server.verbose = not args.quiet
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
