#!/usr/bin/env python3
"""Makes the files to serve (build/web/site) from the linked page (build/web/page/web):

- the content in packages, one per scene and one of what every scene uses, so the page fetches
  only the first scene's before it starts and the others while it plays; the main game's is
  split into what its title opens (web/title-files.txt, recorded by web/record-title) and the
  rest, which its play, shipyard and game over wait for, and the music comes on its own;
- each PNG recompressed (zopflipng, lossless, the same colour type), kept in build/web/png-cache;
- every file that changes with a build named by its content's hash, so it can be kept for good;
- index.html with the build's table (files, packages) inlined, the service worker (sw.js) that
  keeps every file for offline visits, the web app manifest and its icons;
- a Brotli (.br) and a gzip (.gz) twin of each file that compresses, for serve.py or any server;
- the sprite benchmark's page in bench/ (web/bench), which the game neither loads nor keeps.

    web/site.py PAGE_DIR SITE_DIR [--jobs N]
"""
import argparse
import concurrent.futures
import gzip
import hashlib
import json
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"  # the labels' default

# The content packages. A file goes to the first package whose list names it (a folder ends
# with "/", "@title" is every file of web/title-files.txt). "scenes" are what needs the package
# before it starts ("*": everything): a scene's name, or "main/play", the main game after its
# title (its play, shipyard, game over and pause menu; the title holds a tap on them until its
# packages are in); "lang", when set, limits that to those languages. Every package arrives in
# the end: the first scene's before the first frame, then the others in the order of "fetch".
PACKAGES = [
    # The Chinese font is large and only read in Chinese.
    {"name": "zh", "scenes": "*", "lang": ["zh-Hans", "zh-Hant"], "files": ["publish/yh.ttf"]},
    # The worded pictures in traditional characters, searched ahead of every scene's folder.
    {"name": "hant", "scenes": "*", "lang": ["zh-Hant"], "files": ["hant/"]},
    # The music starts when it arrives (web/LateMusic.h): no first frame waits for it.
    {"name": "music", "scenes": [], "fetch": 1, "files": ["publish/bgm.mp3"]},
    # What the start-up and the host read in every scene: the texts, the notes' font.
    {"name": "shared", "scenes": "*", "files": ["publish/Strings.plist", "publish/ws.ttf"]},
    # The labels' default font, which only the side scenes draw with.
    {"name": "font", "scenes": ["drimble", "pellix", "tundrel"], "fetch": 1, "files": [DEFAULT_FONT]},
    # The title's own pictures in Chinese.
    {"name": "title-zh", "scenes": ["main"], "lang": ["zh-Hans", "zh-Hant"], "files": ["@title-zh"]},
    {"name": "title", "scenes": ["main"], "files": ["@title"]},
    {"name": "main", "scenes": ["shipyard", "main/play"], "fetch": 0, "files": ["publish/"]},
    {"name": "drimble", "scenes": ["drimble"], "fetch": 2, "files": ["drimble/"]},
    {"name": "pellix", "scenes": ["pellix"], "fetch": 2, "files": ["pellix/"]},
    {"name": "tundrel", "scenes": ["tundrel"], "fetch": 2, "files": ["tundrel/"]},
]
TITLE_FILES = ROOT / "web" / "title-files.txt"
# Names in "scenes" that no page starts with: the shipyard and the main game's play are reached
# from its title only (gameScenes() leaves the shipyard out).
NOT_FIRST = {"shipyard", "main/play"}
# Content folders the page leaves out (the desktop's engine demonstration).
LEFT_OUT = ["sample/"]

COMPRESSED = {".html", ".js", ".wasm", ".json", ".webmanifest", ".pack", ".txt", ".css", ".svg"}
THEME = "#0b1d33"  # the page's background and theme-color


def short_hash(data):
    return hashlib.sha256(data).hexdigest()[:12]


def content_files():
    """(path in the page's file system, file on disk) for every content file and the font."""
    files = []
    for path in sorted(CONTENT.rglob("*")):
        rel = path.relative_to(CONTENT).as_posix()
        if path.is_file() and not any(part.startswith(".") for part in rel.split("/")):
            files.append((rel, path))
    files.append((DEFAULT_FONT, pathlib.Path(DEFAULT_FONT)))
    return files


def title_files():
    """The files the title opens (web/title-files.txt): {"@title": ..., "@title-zh": ...}, the
    pictures only Chinese titles open apart. Without the list the title's package is empty and
    the main game's holds it all, as the title waits for both."""
    if not TITLE_FILES.is_file():
        print(f"web/site.py: no {TITLE_FILES}; run web/record-title")
        return {"@title": set(), "@title-zh": set()}
    names = {line.strip() for line in TITLE_FILES.read_text().splitlines()
             if line.strip() and not line.startswith("#")}
    chinese = {name for name in names if re.search(r"_cn\.[a-z]+$", name)}
    return {"@title": names - chinese, "@title-zh": chinese}


def package_of(rel, named):
    if any(rel.startswith(prefix) for prefix in LEFT_OUT):
        return None
    for package in PACKAGES:
        for entry in package["files"]:
            if (rel == entry or (entry.endswith("/") and rel.startswith(entry))
                    or (entry.startswith("@") and rel in named[entry])):
                return package["name"]
    sys.exit(f"web/site.py: {rel} is in no package; add it to PACKAGES")


def pack(members, smaller):
    """A package: the length of its index, the index ([[path, size], ...] as JSON), the bytes.
    Paths are the page's: content under /content, absolute ones as they are."""
    index, blobs = [], []
    for rel, path in members:
        data = smaller.get(path) or path.read_bytes()
        index.append([rel if rel.startswith("/") else "/content/" + rel, len(data)])
        blobs.append(data)
    head = json.dumps(index, separators=(",", ":")).encode()
    return struct.pack("<I", len(head)) + head + b"".join(blobs)


def hashed_name(stem, suffix, data):
    return f"{stem}-{short_hash(data)}{suffix}"


# --- icons: the desktop icon, resampled (PNG in and out with the standard library) -----------

def read_png(path):
    data = path.read_bytes()
    at, chunks, width = 8, [], 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace:
                sys.exit(f"web/site.py: {path} must be 8-bit RGBA, not interlaced")
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    stride, rows, prev = width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def resized_png(source, size):
    """The picture at size x size, by bilinear sampling over premultiplied colour."""
    width, height, rows = read_png(source)

    def pixel(x, y):
        r = rows[y]
        return r[x * 4:x * 4 + 4]

    out = bytearray()
    for y in range(size):
        out.append(0)
        fy = min(max((y + 0.5) * height / size - 0.5, 0), height - 1)
        y0, ty = int(fy), fy - int(fy)
        y1 = min(y0 + 1, height - 1)
        for x in range(size):
            fx = min(max((x + 0.5) * width / size - 0.5, 0), width - 1)
            x0, tx = int(fx), fx - int(fx)
            x1 = min(x0 + 1, width - 1)
            acc = [0.0] * 4
            for px, py, w in ((x0, y0, (1 - tx) * (1 - ty)), (x1, y0, tx * (1 - ty)),
                              (x0, y1, (1 - tx) * ty), (x1, y1, tx * ty)):
                p = pixel(px, py)
                alpha = p[3] * w
                acc[0] += p[0] * alpha
                acc[1] += p[1] * alpha
                acc[2] += p[2] * alpha
                acc[3] += alpha
            a = acc[3]
            out += bytes([round(acc[0] / a) if a else 0, round(acc[1] / a) if a else 0,
                          round(acc[2] / a) if a else 0, min(255, round(a))])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b""))


# --- smaller pictures: the same pixels, recompressed -----------------------------------------

PNG_CACHE = ROOT / "build" / "web" / "png-cache"


def png_header(data):
    """(width, height, bit depth, colour type, interlace) of a PNG, or None."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">IIBBxxB", data[16:29])


def smaller_png(path, thorough):
    """The picture recompressed by zopflipng (lossless; kept by the hash of the original), or
    None when that is not smaller, changes its kind (the game reads the same format either
    way), or no zopflipng is there. Thorough (the title's, before the first frame) takes some
    seconds a large picture and makes it a tenth smaller again."""
    data = path.read_bytes()
    kept = PNG_CACHE / (short_hash(data) + ("-thorough" if thorough else "") + ".png")
    if not kept.exists():
        made = kept.with_suffix(".new.png")
        quick = [] if thorough else ["-q"]
        done = subprocess.run(["zopflipng", "-y", *quick, str(path), str(made)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0 or not made.exists():
            return None
        made.replace(kept)
    out = kept.read_bytes()
    if len(out) >= len(data) or png_header(out) != png_header(data) or png_header(data) is None:
        return None
    return out


def smaller_pictures(paths, thorough, jobs):
    """{path: smaller bytes} for each PNG that zopflipng makes smaller; those in `thorough`
    with its slow search."""
    if not shutil.which("zopflipng"):
        print("web/site.py: no zopflipng; the pictures go as they are")
        return {}
    PNG_CACHE.mkdir(parents=True, exist_ok=True)
    pngs = sorted((path for path in paths if path.suffix == ".png"), key=lambda p: p not in thorough)
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        made = pool.map(lambda path: smaller_png(path, path in thorough), pngs)
        return {path: out for path, out in zip(pngs, made) if out}


# --- compression ----------------------------------------------------------------------------

HASHED = re.compile(r".*-([0-9a-f]{12})\.[a-z]+")  # hashed_name's, the content's hash in it


def twins(path):
    """The .br and .gz twins of one file; kept from an earlier build when its name is a hash."""
    data = path.read_bytes()
    made = []
    fresh = not HASHED.fullmatch(path.name)
    br = path.with_name(path.name + ".br")
    if fresh or not br.exists():
        subprocess.run(["brotli", "-q", "11", "-f", "-o", str(br), str(path)], check=True)
    made.append(br)
    gz = path.with_name(path.name + ".gz")
    if fresh or not gz.exists():
        gz.write_bytes(gzip.compress(data, 9, mtime=0))
    made.append(gz)
    return made


def write_if_changed(path, data):
    if not path.exists() or path.read_bytes() != data:
        path.write_bytes(data)


BENCH_FILES = ("bench_sprites.js", "bench_sprites.wasm")


def bench_page(page_dir, site):
    """The sprite benchmark (web/bench/index.html and its script and WebAssembly) in SITE/bench,
    under fixed names: it is run from a fresh browser, so nothing is kept for good."""
    bench = site / "bench"
    built = page_dir / "bench"
    missing = [name for name in BENCH_FILES if not (built / name).is_file()]
    if missing:
        print(f"web/site.py: no {', '.join(missing)} in {built}; the site has no bench/ page")
        if bench.is_dir():
            shutil.rmtree(bench)
        return
    bench.mkdir(exist_ok=True)
    keep = {"index.html", *BENCH_FILES}
    write_if_changed(bench / "index.html", (ROOT / "web" / "bench" / "index.html").read_bytes())
    for name in BENCH_FILES:
        write_if_changed(bench / name, (built / name).read_bytes())
    for path in bench.iterdir():
        if path.name in keep:
            continue
        if path.is_dir():
            shutil.rmtree(path)
        else:
            path.unlink()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", type=pathlib.Path)
    parser.add_argument("site", type=pathlib.Path)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    site = args.site
    site.mkdir(parents=True, exist_ok=True)
    keep = set()

    def put(name, data):
        write_if_changed(site / name, data)
        keep.add(name)
        return name

    # The content packages, in the order the page fetches those it does not need first.
    grouped = {package["name"]: [] for package in PACKAGES}
    named = title_files()
    files_in = content_files()
    known = {rel for rel, _ in files_in}
    stale = sorted(name for names in named.values() for name in names if name not in known)
    if stale:
        sys.exit(f"web/site.py: web/title-files.txt names files that are gone ({', '.join(stale)}); "
                 "run web/record-title")
    for rel, path in files_in:
        name = package_of(rel, named)
        if name:
            grouped[name].append((rel, path))
    title_pictures = {path for name in ("title", "title-zh") for _, path in grouped[name]}
    every = [path for members in grouped.values() for _, path in members]
    smaller = smaller_pictures(every, title_pictures, args.jobs)
    packages = []
    for package in sorted(PACKAGES, key=lambda p: p.get("fetch", -1)):
        data = pack(grouped[package["name"]], smaller)
        packages.append({"name": package["name"], "file": put(hashed_name("content-" + package["name"], ".pack", data), data),
                         "bytes": len(data), "scenes": package["scenes"], "lang": package.get("lang")})

    # The engine and the game.
    wasm = (args.page / "brakkel.wasm").read_bytes()
    script = (args.page / "brakkel.js").read_bytes()
    files = {"brakkel.wasm": put(hashed_name("brakkel", ".wasm", wasm), wasm),
             "brakkel.js": put(hashed_name("brakkel", ".js", script), script)}

    # The icons and the manifest.
    icon = ROOT / "desktop" / "brakkel.png"
    icons = []
    for size in (192, 512):
        data = resized_png(icon, size)
        icons.append({"src": put(hashed_name(f"icon-{size}", ".png", data), data),
                      "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any"})
    # The tab's icon is small: the page fetches it beside the first frame's files.
    favicon = resized_png(icon, 48)
    files["icon.png"] = put(hashed_name("icon", ".png", favicon), favicon)
    manifest = json.dumps({
        "name": "Brakkel", "short_name": "Brakkel", "start_url": "./", "scope": "./",
        "display": "standalone", "orientation": "portrait",
        "background_color": THEME, "theme_color": THEME, "icons": icons,
    }, indent=2).encode() + b"\n"
    files["manifest"] = put(hashed_name("manifest", ".webmanifest", manifest), manifest)

    version = short_hash(json.dumps([files, packages], sort_keys=True).encode())
    firsts = sorted({scene for p in PACKAGES if p["scenes"] != "*" for scene in p["scenes"]} - NOT_FIRST)
    build = {"version": version, "files": files, "packages": packages, "firstScenes": firsts}

    # The page, with the build's table and its hashed script.
    page = (args.page / "brakkel.html").read_text()
    for marker in ("/*BRAKKEL-BUILD*/null", 'src="brakkel.js"', "BRAKKEL-MANIFEST", "BRAKKEL-ICON"):
        if marker not in page:
            sys.exit(f"web/site.py: the page has no {marker}")
    page = (page.replace("/*BRAKKEL-BUILD*/null", json.dumps(build, separators=(",", ":")))
            .replace('src="brakkel.js"', f'src="{files["brakkel.js"]}"')
            .replace("BRAKKEL-MANIFEST", files["manifest"]).replace("BRAKKEL-ICON", files["icon.png"]))
    page = page.encode()
    put("index.html", page)

    # The service worker keeps every file of this build, each with the hash of its content to
    # check what it fetched against, in a cache named by all of them: a change to any file,
    # the page alone among them, is a new worker.
    worker = (ROOT / "web" / "sw.js").read_text()
    hashed = sorted(set(files.values()) | {p["file"] for p in packages} | {i["src"] for i in icons})
    every = [["./", short_hash(page)]] + [[name, HASHED.fullmatch(name)[1]] for name in hashed]
    worker = worker.replace("/*BRAKKEL-SW*/null", json.dumps({
        "version": short_hash(json.dumps(every).encode()), "files": every}))
    put("sw.js", worker.encode())

    # Twins, and nothing left from earlier builds.
    compressible = [site / name for name in sorted(keep) if pathlib.Path(name).suffix in COMPRESSED]
    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        for made in pool.map(twins, compressible):
            keep.update(path.name for path in made)
    for path in site.iterdir():
        if path.is_file() and path.name not in keep and path.name not in ("links.json", "scores.json"):
            path.unlink()
    bench_page(args.page, site)
    total = sum(p["bytes"] for p in packages)
    first = sum(p["bytes"] for p in packages
                if not p["lang"] and (p["scenes"] == "*" or "main" in p["scenes"]))
    print(f"web: the page is in {site} (WebAssembly {len(wasm) // 1024} KiB, content {total // 1024} KiB "
          f"in {len(packages)} packages, {first // 1024} KiB of it before the title)")


if __name__ == "__main__":
    main()
