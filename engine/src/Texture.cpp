#include "bk/Texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/PictureHeader.h"
#include "bk/Renderer.h"

namespace bk {

namespace {

// Far beyond any picture the game ships; a larger file is not read into memory.
constexpr std::size_t kMaxPictureFileBytes = 256 * 1024 * 1024;

// The opaque octagon replaces the bounding box when its area is at most this share of it.
constexpr float kKeepCutCorners = 0.6f;

float defaultScale() {
    const float s = Director::getInstance().getContentScaleFactor();
    return s > 0 ? s : 1.0f;
}

// Keeps the part of `poly` where a*x + b*y <= c.
std::vector<Vec2> clipPolygon(const std::vector<Vec2>& poly, float a, float b, float c) {
    std::vector<Vec2> out;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % n];
        const float fp = a * p.x + b * p.y - c, fq = a * q.x + b * q.y - c;
        if (fp <= 0) out.push_back(p);
        if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
            const float t = fp / (fp - fq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    std::vector<Vec2> unique;
    for (const Vec2& p : out)
        if (unique.empty() || p.distance(unique.back()) > 1e-3f) unique.push_back(p);
    while (unique.size() > 1 && unique.front().distance(unique.back()) <= 1e-3f) unique.pop_back();
    return unique;
}

// The first `limit` bytes of a file (all of it when shorter); false when it cannot be read.
bool readHead(const std::string& path, std::size_t limit, std::vector<uint8_t>& out) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return false;
    out.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const std::size_t n = SDL_RWread(file, out.data() + got, 1, limit - got);
        if (n == 0) break;
        got += n;
    }
    SDL_RWclose(file);
    out.resize(got);
    return true;
}

// The whole of a picture file of at most kMaxPictureFileBytes.
bool readPictureFile(const std::string& path, std::vector<uint8_t>& out, std::string& why) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) {
        why = SDL_GetError();
        return false;
    }
    const Sint64 size = SDL_RWsize(file);
    bool ok = size >= 0 && static_cast<std::size_t>(size) <= kMaxPictureFileBytes;
    if (!ok) {
        why = size < 0 ? "its size cannot be read" : "the file is larger than 256 MiB";
    } else {
        out.resize(static_cast<std::size_t>(size));
        ok = SDL_RWread(file, out.data(), 1, out.size()) == out.size();
        if (!ok) why = "the file cannot be read";
    }
    SDL_RWclose(file);
    return ok;
}

// A picture's header, from the least of the file that holds it.
PictureHeader headerOfFile(const std::string& path) {
    std::vector<uint8_t> head;
    if (!readHead(path, 4096, head)) return {};
    PictureHeader found = readPictureHeader(head.data(), head.size());
    // A JPEG's size may come after its metadata.
    if (found.kind == PictureHeader::Kind::Unknown && head.size() == 4096 && head[0] == 0xFF &&
        readHead(path, kPictureHeaderBytes, head))
        found = readPictureHeader(head.data(), head.size());
    return found;
}

// Why a picture with this header is not decoded, or "" when it may be: the size is checked
// before decoding, since a small file can hold a picture far too large to hold in memory.
std::string whyNotDecoded(const PictureHeader& head) {
    if (head.kind == PictureHeader::Kind::Unknown)
        return "not a PNG or JPEG picture, or its header is damaged";
    if (!head.fits())
        return std::to_string(head.width) + " x " + std::to_string(head.height) +
               " pixels, larger than " + std::to_string(kMaxPictureSide) + " on a side";
    return {};
}

// The decoded pixels of a picture file, RGBA rows top-down; false, with what to log in `why`,
// when it does not decode. Logs nothing itself: pictures decoded ahead run it on other threads.
bool decodeFile(const std::string& path, std::vector<uint8_t>& out, int& w, int& h,
                std::string& why) {
    const std::string picture = "picture \"" + path + "\": ";
    // Read once, so the size checked is the size decoded.
    std::vector<uint8_t> bytes;
    if (std::string reason; !readPictureFile(path, bytes, reason)) {
        why = "cannot read " + picture + reason;
        return false;
    }
    const PictureHeader head = readPictureHeader(bytes.data(), bytes.size());
    if (const std::string reason = whyNotDecoded(head); !reason.empty()) {
        why = "cannot read " + picture + reason;
        return false;
    }
    // The decoder of the kind the header was read as, so what is decoded is what was checked.
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded =
        head.kind == PictureHeader::Kind::Png ? IMG_LoadPNG_RW(source) : IMG_LoadJPG_RW(source);
    SDL_RWclose(source);
    if (!loaded) {
        why = "cannot read " + picture + IMG_GetError();
        return false;
    }
    bytes = {};
    if (loaded->w != head.width || loaded->h != head.height) {
        why = "cannot read " + picture + "its header and its pixels disagree";
        SDL_FreeSurface(loaded);
        return false;
    }
    // Most pictures decode as RGBA already; only the others take a converted copy.
    SDL_Surface* rgba = loaded->format->format == SDL_PIXELFORMAT_RGBA32
                            ? loaded
                            : SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba != loaded) SDL_FreeSurface(loaded);
    if (!rgba) {
        why = "cannot convert " + picture + SDL_GetError();
        return false;
    }
    // Rows straight into the texture: one decoded copy alive at a time besides SDL's surface.
    out.assign(static_cast<std::size_t>(rgba->w) * rgba->h * 4, 0);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(out.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                    src + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    }
    w = rgba->w;
    h = rgba->h;
    SDL_FreeSurface(rgba);
    return true;
}

TextureCache* standIn = nullptr;

}  // namespace

// --- Texture
// -----------------------------------------------------------------------------------------

Ref<Texture> Texture::load(const std::string& name) {
    if (TextureCache* cache = TextureCache::current()) return cache->addImage(name);
    FileUtils& files = Director::getInstance().files();
    if (!files.isFileExist(name)) {
        log("texture: picture \"%s\" not found", name.c_str());
        return nullptr;
    }
    return loadFromPath(files.fullPathForFilename(name));
}

Ref<Texture> Texture::loadFromPath(const std::string& path) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (std::string why; !decodeFile(path, pixels, w, h, why)) {
        log("texture: %s", why.c_str());
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->scale_ = defaultScale();
    t->adoptPixels(std::move(pixels), w, h);
    t->path_ = path;
    return t;
}

Ref<Texture> Texture::deferred(const std::string& path, int w, int h) {
    auto t = std::make_shared<Texture>();
    t->scale_ = defaultScale();
    t->w_ = w;
    t->h_ = h;
    t->path_ = path;
    t->decoded_ = t->measured_ = false;
    t->version_ = 1;
    return t;
}

// A picture file decoded on another thread: its pixels, or why there are none, and what
// measuring them found.
struct Texture::Ahead {
    std::string path;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false, ok = false;
    std::string why;
    Texture measured;  // the pixels, their size and bounds; never shared
};

void Texture::decodeAheadNow(Ahead& job) {
    Texture& m = job.measured;
    std::vector<uint8_t> pixels;
    std::string why;
    int w = 0, h = 0;
    const bool ok = decodeFile(job.path, pixels, w, h, why);
    if (ok) {
        m.w_ = w;
        m.h_ = h;
        m.pixels_ = std::make_shared<std::vector<uint8_t>>(std::move(pixels));
        m.computeOpaqueBounds();
    }
    const std::lock_guard<std::mutex> lock(job.mutex);
    job.ok = ok;
    job.why = std::move(why);
    job.done = true;
    job.finished.notify_all();
}

void Texture::decode() const {
    if (decoded_) return;
    if (ahead_) {
        const std::shared_ptr<Ahead> job = std::move(ahead_);
        ahead_.reset();
        std::unique_lock<std::mutex> lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done; });
        Texture& m = job->measured;
        if (job->ok && m.w_ == w_ && m.h_ == h_) {
            pixels_ = std::move(m.pixels_);
            opaque_ = m.opaque_;
            hull_ = std::move(m.hull_);
            fullyOpaque_ = m.fullyOpaque_;
            decoded_ = measured_ = true;
            return;
        }
        if (!job->ok) log("texture: %s", job->why.c_str());
        if (job->ok) log("texture: picture \"%s\" changed size since it was loaded", path_.c_str());
        // Its size is already laid out: transparent pixels of that size, which draw nothing.
        pixels_ = std::make_shared<std::vector<uint8_t>>(static_cast<std::size_t>(w_) * h_ * 4, 0);
        decoded_ = true;
        if (!measured_) computeOpaqueBounds();
        measured_ = true;
        return;
    }
    int w = 0, h = 0;
    std::string why;
    std::vector<uint8_t> decoded;
    const bool ok = decodeFile(path_, decoded, w, h, why);
    if (!ok) log("texture: %s", why.c_str());
    if (!ok || w != w_ || h != h_) {
        if (w != 0 && (w != w_ || h != h_))
            log("texture: picture \"%s\" changed size since it was loaded", path_.c_str());
        // Its size is already laid out: transparent pixels of that size, which draw nothing.
        decoded.assign(static_cast<std::size_t>(w_) * h_ * 4, 0);
    }
    pixels_ = std::make_shared<std::vector<uint8_t>>(std::move(decoded));
    decoded_ = true;
    if (!measured_) computeOpaqueBounds();
    measured_ = true;
}

Ref<Texture> Texture::fromPixels(const uint8_t* rgba, int w, int h, float scale) {
    auto t = std::make_shared<Texture>();
    t->scale_ = scale > 0 ? scale : defaultScale();
    t->setPixels(rgba, w, h);
    return t;
}

Ref<Texture> Texture::placeholder(Color4B c) {
    const uint8_t px[4] = {c.r, c.g, c.b, c.a};
    auto t = fromPixels(px, 1, 1);
    t->placeholder_ = true;
    return t;
}

void Texture::setPixels(const uint8_t* rgba, int w, int h) {
    if (w <= 0 || h <= 0 || !rgba) w = h = 0;
    adoptPixels(std::vector<uint8_t>(rgba, rgba + static_cast<std::size_t>(w) * h * 4), w, h);
}

void Texture::adoptPixels(std::vector<uint8_t> rgba, int w, int h) {
    ahead_.reset();  // a decode still running is of pixels replaced now
    w_ = w;
    h_ = h;
    pixels_ = std::make_shared<std::vector<uint8_t>>(std::move(rgba));
    decoded_ = measured_ = true;
    computeOpaqueBounds();
    ++version_;
}

void Texture::dropPixels() const {
    if (path_.empty() || placeholder_ || !decoded_) return;
    pixels_.reset();
    decoded_ = false;
}

std::shared_ptr<const std::vector<uint8_t>> Texture::sharePixels() const {
    decode();
    std::shared_ptr<const std::vector<uint8_t>> shared =
        pixels_ ? pixels_ : std::make_shared<std::vector<uint8_t>>();
    dropPixels();
    return shared;
}

const std::vector<uint8_t>& Texture::noPixels() {
    static const std::vector<uint8_t> none;
    return none;
}

Color4B Texture::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {0, 0, 0, 0};
    decode();
    const uint8_t* p = &(*pixels_)[(static_cast<std::size_t>(y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture::computeOpaqueBounds() const {
    // Bounds of the non-transparent pixels along the axes and the two diagonals, in one pass.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    int s0 = INT_MAX, s1 = INT_MIN, d0 = INT_MAX, d1 = INT_MIN;
    bool allOpaque = w_ > 0 && h_ > 0;
    for (int y = 0; y < h_; ++y) {
        const uint8_t* row = &(*pixels_)[static_cast<std::size_t>(y) * w_ * 4];
        for (int x = 0; x < w_; ++x) {
            allOpaque &= row[x * 4 + 3] == 255;
            if (row[x * 4 + 3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            s0 = std::min(s0, x + y);
            s1 = std::max(s1, x + y);
            d0 = std::min(d0, x - y);
            d1 = std::max(d1, x - y);
        }
    }
    fullyOpaque_ = allOpaque;
    hull_.clear();
    if (x1 < x0) {
        opaque_ = {};
        return;
    }
    opaque_ = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    // Pixel squares grown by one pixel, the reach of linear filtering, kept inside the picture.
    const float fx0 = static_cast<float>(std::max(0, x0 - 1));
    const float fy0 = static_cast<float>(std::max(0, y0 - 1));
    const float fx1 = static_cast<float>(std::min(w_, x1 + 2));
    const float fy1 = static_cast<float>(std::min(h_, y1 + 2));
    hull_ = {{fx0, fy0}, {fx1, fy0}, {fx1, fy1}, {fx0, fy1}};
    hull_ = clipPolygon(hull_, -1, -1, -static_cast<float>(s0 - 2));  // x + y >= s0 - 2
    hull_ = clipPolygon(hull_, 1, 1, static_cast<float>(s1 + 4));     // x + y <= s1 + 4
    hull_ = clipPolygon(hull_, -1, 1, -static_cast<float>(d0 - 3));   // x - y >= d0 - 3
    hull_ = clipPolygon(hull_, 1, -1, static_cast<float>(d1 + 3));    // x - y <= d1 + 3
    // Each extra corner costs the rasteriser more than a little area saves (a disc's octagon
    // saves a sixth and draws slower on llvmpipe than its square): keep the cut corners only
    // when they save much.
    float area2 = 0;
    for (std::size_t i = 0; i < hull_.size(); ++i) {
        const Vec2 p = hull_[i], q = hull_[(i + 1) % hull_.size()];
        area2 += p.x * q.y - q.x * p.y;
    }
    if (std::fabs(area2) / 2 > kKeepCutCorners * (fx1 - fx0) * (fy1 - fy0)) {
        hull_ = {{fx0, fy0}, {fx1, fy0}, {fx1, fy1}, {fx0, fy1}};
    }
}

// --- TextureCache
// ------------------------------------------------------------------------------------

TextureCache::~TextureCache() {
    for (std::thread& t : workers_) t.join();
}

TextureCache* TextureCache::current() {
    Director* d = Director::instanceIfAlive();
    if (d && d->renderer()) return &d->renderer()->textures();
    return standIn;
}

void TextureCache::setStandIn(TextureCache* cache) {
    standIn = cache;
}

void TextureCache::takeFrom(TextureCache& other) {
    if (&other == this) return;
    for (auto& [path, texture] : other.byPath_) byPath_.emplace(path, std::move(texture));
    for (const auto& [name, missing] : other.missing_)
        if (missing) missing_[name] = true;
    for (std::thread& t : other.workers_) workers_.push_back(std::move(t));
    other.byPath_.clear();
    other.missing_.clear();
    other.workers_.clear();
}

void TextureCache::decodeAhead(const std::vector<Ref<Texture>>& textures, unsigned threads) {
    struct Jobs {
        std::vector<std::shared_ptr<Texture::Ahead>> list;
        std::atomic<std::size_t> next{0};
    };
    if (threads == 0) return;
    auto jobs = std::make_shared<Jobs>();
    std::vector<std::pair<long, std::shared_ptr<Texture::Ahead>>> bySize;
    for (const Ref<Texture>& t : textures) {
        if (!t || t->decoded_ || t->ahead_ || t->path_.empty() || t->placeholder_) continue;
        auto job = std::make_shared<Texture::Ahead>();
        job->path = t->path_;
        t->ahead_ = job;
        bySize.emplace_back(static_cast<long>(t->w_) * t->h_, std::move(job));
    }
    if (bySize.empty()) return;
    // The biggest first: the last to finish is then a small one.
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& entry : bySize) jobs->list.push_back(std::move(entry.second));
    // The decoders start here, not on the workers at once.
    IMG_Init(IMG_INIT_PNG);
    const std::size_t n = std::min<std::size_t>(threads, jobs->list.size());
    for (std::size_t i = 0; i < n; ++i) {
        workers_.emplace_back([jobs] {
            for (std::size_t k; (k = jobs->next++) < jobs->list.size();)
                Texture::decodeAheadNow(*jobs->list[k]);
            SDL_TLSCleanup();  // the decoder's errors live in SDL's storage for this thread
        });
    }
}

Ref<Texture> TextureCache::addImage(const std::string& name) {
    FileUtils& files = Director::getInstance().files();
    if (!files.isFileExist(name)) {
        if (!missing_[name]) log("texture: picture \"%s\" not found", name.c_str());
        missing_[name] = true;
        return nullptr;
    }
    const std::string path = files.fullPathForFilename(name);
    auto it = byPath_.find(path);
    if (it != byPath_.end()) return it->second;
    if (missing_[path]) return nullptr;  // broken, and already logged
    // A picture whose size the header gives is decoded when first drawn; any other is decoded
    // now, so its failure is logged here.
    const PictureHeader head = headerOfFile(path);
    Ref<Texture> t =
        head.kind == PictureHeader::Kind::Png && head.fits()
            ? Texture::deferred(path, static_cast<int>(head.width), static_cast<int>(head.height))
            : Texture::loadFromPath(path);
    if (!t) {
        missing_[path] = true;
        return nullptr;
    }
    byPath_.emplace(path, t);
    return t;
}

Ref<Texture> TextureCache::find(const std::string& name) const {
    FileUtils& files = Director::getInstance().files();
    if (!files.isFileExist(name)) return nullptr;
    auto it = byPath_.find(files.fullPathForFilename(name));
    return it == byPath_.end() ? nullptr : it->second;
}

void TextureCache::removeUnused() {
    for (auto it = byPath_.begin(); it != byPath_.end();) {
        if (it->second.use_count() == 1) {
            it = byPath_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::clear() {
    byPath_.clear();
    missing_.clear();
}

}  // namespace bk
