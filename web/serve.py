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


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        # A rebuilt page is picked up by a reload.
        self.send_header("Cache-Control", "no-cache")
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

    def send_head(self):
        problem = self.refusal()
        if problem:
            self.refuse(*problem)
            return None
        return super().send_head()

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
