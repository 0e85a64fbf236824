#!/usr/bin/env python3
"""Checks web/serve.py: it serves a made-up site in a temporary folder, and raw requests try to
read what lies beside the site, list folders, slip NUL bytes in, and come under another Host;
then, on a server with few files to open, idle and trickling visitors do not keep the next one
out. Standard library only; exits 1 with one line per failed check."""
import http.client
import os
import pathlib
import resource
import socket
import subprocess
import sys
import tempfile
import time

SERVE = pathlib.Path(__file__).resolve().parent.parent / "serve.py"
SECRET = b"outside-the-site"

failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}{': ' + detail if detail else ''}")


def make_site(top):
    site, outside = top / "site", top / "outside"
    (site / "sub").mkdir(parents=True)
    (site / "bare").mkdir()
    (site / "escape").mkdir()
    outside.mkdir()
    (outside / "secret.txt").write_bytes(SECRET)
    (outside / "index.html").write_bytes(SECRET)
    (site / "index.html").write_text("<p>the page</p>")
    (site / "brakkel.wasm").write_bytes(b"\0asm")
    (site / "sub" / "index.html").write_text("sub page")
    (site / "bare" / "notes.txt").write_text("listed?")
    os.symlink(outside / "secret.txt", site / "out.txt")
    os.symlink(outside, site / "outdir")
    os.symlink(outside / "index.html", site / "escape" / "index.html")
    os.symlink("index.html", site / "in.html")  # stays inside: served
    # Compressed twins (their bytes stand in: the server never reads them).
    (site / "game-0123456789ab.wasm").write_bytes(b"\0asm plain")
    (site / "game-0123456789ab.wasm.br").write_bytes(b"brotli twin")
    (site / "game-0123456789ab.wasm.gz").write_bytes(b"gzip twin")
    (site / "index.html.br").write_bytes(b"brotli page")
    (site / "sw.js").write_text("// worker")
    (site / "leak.js").write_text("plain")
    os.symlink(outside / "secret.txt", site / "leak.js.br")  # a twin leading out: never used
    return site


def start(site, log, *options, files=None):
    """serve.py on a free port; FILES lowers its open file limit."""
    def limit():
        if files:
            resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
    server = subprocess.Popen(
        [sys.executable, str(SERVE), "--port", "0", "--quiet", "--site", str(site), *options],
        stdout=subprocess.PIPE, stderr=log, text=True, preexec_fn=limit)
    line = server.stdout.readline().strip()
    if not line.startswith("http://127.0.0.1:"):
        server.kill()
        server.wait()
        log.seek(0)
        sys.exit(f"serve test: serve.py did not start ({line!r}, {log.read().strip()!r})")
    return server, int(line.rstrip("/").rsplit(":", 1)[1])


def raw(port, request, timeout=5):
    """Status and body of one raw request (bytes as sent)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(request)
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    parts = head.split(b" ", 2)
    return (int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0), body, head


def get(port, path, host=None, method="GET", encoding=None):
    host = f"127.0.0.1:{port}" if host is None else host
    request = f"{method} ".encode() + path + b" HTTP/1.1\r\n"
    if host != "":
        request += b"Host: " + host.encode() + b"\r\n"
    if encoding is not None:
        request += b"Accept-Encoding: " + encoding.encode() + b"\r\n"
    return raw(port, request + b"Connection: close\r\n\r\n")


def header(head, name):
    for line in head.split(b"\r\n")[1:]:
        key, _, value = line.partition(b":")
        if key.strip().lower() == name.lower().encode():
            return value.strip().decode()
    return None


def main():
    with tempfile.TemporaryDirectory() as top:
        site = make_site(pathlib.Path(top))
        with open(pathlib.Path(top) / "serve.log", "w+") as log:
            server, port = start(site, log)
            try:
                run_checks(port, pathlib.Path(top).resolve() / "outside" / "secret.txt")
            finally:
                server.terminate()
                server.wait(timeout=5)
            server, port = start(site, log, "--timeout", str(TIMEOUT), files=FILES)
            try:
                crowd_checks(port)
            finally:
                server.terminate()
                server.wait(timeout=5)
            if failures:
                for failure in failures:
                    print(f"serve test: FAILED {failure}")
                log.seek(0)
                print("serve test: serve.py said:\n" + log.read()[-3000:])
                return 1
    print("serve test: ok")
    return 0


def run_checks(port, secret):
    # What the page needs still comes, with its type.
    status, body, head = get(port, b"/")
    check("/ serves index.html", status == 200 and b"the page" in body, f"{status}")
    status, body, head = get(port, b"/brakkel.wasm")
    check("a .wasm file is application/wasm", status == 200 and b"application/wasm" in head)
    check("a folder's index.html is served", get(port, b"/sub/")[0] == 200)
    check("a link inside the site is followed", get(port, b"/in.html")[0] == 200)
    check("?query is ignored", get(port, b"/?scene=pellix")[0] == 200)
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    conn.request("GET", "/index.html")
    check("http.client sees the page", conn.getresponse().status == 200)
    conn.close()

    # The compressed twin the request takes, Brotli first; the file itself for any other.
    for encoding, body_wanted, coding in (
            ("br", b"brotli twin", "br"), ("gzip, deflate, br", b"brotli twin", "br"),
            ("gzip", b"gzip twin", "gzip"), ("br;q=0, gzip;q=0.5", b"gzip twin", "gzip"),
            (None, b"\0asm plain", None), ("identity", b"\0asm plain", None),
            ("BR", b"brotli twin", "br")):
        status, body, head = get(port, b"/game-0123456789ab.wasm", encoding=encoding)
        check(f"Accept-Encoding {encoding!r} gets {coding or 'the file itself'}",
              status == 200 and body == body_wanted and header(head, "Content-Encoding") == coding
              and header(head, "Vary") == "Accept-Encoding"
              and header(head, "Content-Type") == "application/wasm"
              and header(head, "Content-Length") == str(len(body_wanted)), f"{status} {head!r}")
    status, body, head = get(port, b"/", encoding="br")
    check("the page's own twin", body == b"brotli page" and header(head, "Content-Encoding") == "br")
    status, body, head = get(port, b"/leak.js", encoding="br")
    check("a twin leading out of the site is not used",
          status == 200 and body == b"plain" and SECRET not in body, f"{status} {body!r}")

    # Hashed names are kept for good; the page, its worker and the rest are checked each time.
    for path, wanted in ((b"/game-0123456789ab.wasm", "public, max-age=31536000, immutable"),
                         (b"/", "no-cache"), (b"/index.html", "no-cache"), (b"/sw.js", "no-cache"),
                         (b"/brakkel.wasm", "no-cache")):
        status, _, head = get(port, path, encoding="br")
        check(f"{path!r} is {wanted}", status == 200 and header(head, "Cache-Control") == wanted,
              f"{status} {header(head, 'Cache-Control')!r}")

    # Nothing from beside the site, whichever way it is asked for.
    for path in (b"/out.txt", b"/outdir/secret.txt", b"/outdir/", b"/outdir", b"/escape/",
                 b"/../outside/secret.txt", b"/%2e%2e/outside/secret.txt",
                 b"/%2E%2E%2Foutside%2Fsecret.txt", b"/sub/../../outside/secret.txt",
                 b"/..\\outside\\secret.txt", b"/%5c..%5coutside%5csecret.txt",
                 b"/" + bytes(secret), b"//" + bytes(secret), b"/%2F" + bytes(secret)[1:],
                 b"http://127.0.0.1/../outside/secret.txt"):
        for method in ("GET", "HEAD"):
            status, body, _ = get(port, path, method=method)
            check(f"{method} {path!r} stays inside", status in (400, 403, 404) and SECRET not in body,
                  f"{status}")

    # No listings.
    status, body, _ = get(port, b"/bare/")
    check("a folder without index.html is not listed",
          status in (403, 404) and b"notes.txt" not in body, f"{status}")

    # NUL bytes.
    for path in (b"/index.html\0", b"/index.html%00", b"/ind%00ex.html", b"/sub%00/", b"/%00"):
        status, _, _ = get(port, path)
        check(f"NUL in {path!r} is 400", status == 400, f"{status}")

    # The Host must name the loopback.
    for host in ("127.0.0.1", f"127.0.0.1:{port}", "localhost", f"localhost:{port}", "LocalHost",
                 "[::1]", f"[::1]:{port}"):
        status, _, _ = get(port, b"/", host=host)
        check(f"Host {host!r} is served", status == 200, f"{status}")
    for host in ("evil.example", f"evil.example:{port}", "127.0.0.1.evil.example",
                 "localhost.evil.example", "127.0.0.2", "[::2]", "0.0.0.0", "localhost:",
                 "localhost:80:80", "[::1]x", ""):
        status, body, _ = get(port, b"/", host=host)
        check(f"Host {host!r} is 403", status == 403 and b"the page" not in body, f"{status}")


TIMEOUT = 2  # the crowded server's --timeout
FILES = 64  # and its open file limit


def closed_by_server(s, answer=None):
    """True when the server has closed the connection; what it sent first goes to ANSWER."""
    try:
        s.setblocking(False)
        while chunk := s.recv(65536):
            if answer is not None:
                answer.append(chunk)
        return True
    except BlockingIOError:
        return False
    except OSError:
        return True


def crowd_checks(port):
    def prompt_get(what):
        try:
            status, body, _ = raw(port, f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                                         "Connection: close\r\n\r\n".encode(), timeout=TIMEOUT / 2)
        except OSError as error:
            status, body = 0, repr(error).encode()
        check(what, status == 200 and b"the page" in body, f"{status} {body[:80]!r}")

    # Idle visitors, more than the server can hold open files for.
    idle, refused = [], 0
    for _ in range(FILES + 40):
        try:
            idle.append(socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT / 2))
        except OSError:
            refused += 1
    check("the server takes every connection while the others idle", not refused,
          f"{refused} of {FILES + 40} could not connect")
    time.sleep(0.3)
    prompt_get(f"a request is answered beside {len(idle)} idle connections")
    # One that trickles its headers, a byte at a time, is cut off at the deadline.
    try:
        trickle = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT / 2)
    except OSError as error:
        check("a visitor can connect to trickle its headers", False, repr(error))
        return
    header = f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX-Slow: {'a' * 200}\r\n\r\n".encode()
    started, cut, answer = time.monotonic(), None, []
    for byte in header:
        try:
            trickle.send(bytes([byte]))
        except OSError:
            cut = time.monotonic() - started
            break
        if closed_by_server(trickle, answer):
            cut = time.monotonic() - started
            break
        trickle.setblocking(True)
        if time.monotonic() - started > 3 * TIMEOUT:
            break
        time.sleep(0.1)
    trickle.close()
    check("a visitor trickling its headers is cut off at the deadline",
          cut is not None and not answer, f"{b''.join(answer)[:40]!r} after "
          f"{time.monotonic() - started:.1f} s")

    # The idle ones were closed by the timeout.
    still = [s for s in idle if not closed_by_server(s)]
    check("idle connections are closed after the timeout", not still,
          f"{len(still)} of {len(idle)} still open")
    for s in idle:
        s.close()

    # Visitors that send half a request and stall, more than there are workers: a visitor after
    # them is answered at once (the page or 503), never kept waiting.
    stalled = []
    for _ in range(40):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT / 2)
            s.sendall(b"GET / HTTP/1.1\r\n")
            stalled.append(s)
        except OSError:
            refused += 1
    check("and while others stall", not refused, f"{refused} could not connect")
    time.sleep(0.3)
    try:
        status, _, _ = raw(port, f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode(),
                           timeout=TIMEOUT / 2)
    except OSError as error:
        status = repr(error)
    check("a visitor after many stalled ones is answered at once", status in (200, 503), f"{status}")

    time.sleep(TIMEOUT + 0.5)
    still = [s for s in stalled if not closed_by_server(s)]
    check("stalled connections are closed after the timeout", not still,
          f"{len(still)} of {len(stalled)} still open")
    for s in stalled:
        s.close()
    prompt_get("and the next visitor is served")


if __name__ == "__main__":
    sys.exit(main())
