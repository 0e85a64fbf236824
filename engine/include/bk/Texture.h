#pragma once
// Texture: a picture in memory (RGBA, 8 bits a channel, straight alpha, rows top-down) with its
// size in pixels and in points (pixels / the director's content scale factor, 2: a 70 x 68 pixel
// picture is 35 x 34 points). The renderer uploads it when it is first drawn, so textures can be
// made and measured without a renderer (logic tests). On decoding, the smallest rectangle holding
// every non-transparent pixel is found once; sprites draw only that part.
//
// A PNG file is decoded when its pixels are first needed (drawn, read or measured), not when it
// is loaded: its size comes from the file's header, so a scene can be built with pictures that
// are not shown yet (a sky that fades in later) without paying for them at start-up. A file that
// turns out not to decode then is logged once and stays fully transparent. Once uploaded, a
// picture file's decoded pixels are dropped again (the renderer keeps its copy); reading them
// decodes the file anew.
//
// TextureCache: textures by resolved file path, owned by the Renderer (Renderer::textures()).
// TextureCache::current() is the cache of the director's renderer, or, while the director has
// none, the stand-in set with setStandIn (the host builds its first scene while the window
// opens), or null; Texture::load goes through it when it exists and loads uncached otherwise.
//
// decodeAhead decodes pictures files on threads of their own while the caller goes on (the
// window and its GL context take a tenth of a second to open); a texture whose pixels are asked
// for before its picture is done waits for it.
//
//   bk::Ref<bk::Texture> t = bk::Texture::load("coin.png");   // null (logged) when missing
//   bk::Size pts = t->contentSize();                          // 17.5 x 17
//   auto disc = bk::Texture::fromPixels(rgba.data(), 64, 64);  // a picture made in code
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bk/Geometry.h"
#include "bk/Ref.h"

namespace bk {

// A rectangle of whole pixels, origin top-left.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

class Texture : public std::enable_shared_from_this<Texture> {
public:
    // Through TextureCache::current() when there is one. Null, with one log line naming the file,
    // when the file is missing or is not a picture.
    static Ref<Texture> load(const std::string& name);
    // Decodes a picture file at a resolved path (no cache, no search paths).
    static Ref<Texture> loadFromPath(const std::string& path);
    // A copy of `rgba` (w * h * 4 bytes, rows top-down). `scale` pixels per point; 0 means the
    // director's content scale factor.
    static Ref<Texture> fromPixels(const uint8_t* rgba, int w, int h, float scale = 0);
    // One opaque pixel of `color` standing for a missing picture.
    static Ref<Texture> placeholder(Color4B color = {255, 0, 255, 255});

    int pixelWidth() const { return w_; }
    int pixelHeight() const { return h_; }
    float scale() const { return scale_; }
    Size contentSize() const { return {w_ / scale_, h_ / scale_}; }
    // The smallest rectangle holding every pixel with alpha > 0; empty when none has.
    const PixelRect& opaqueBounds() const {
        measure();
        return opaque_;
    }
    // Every pixel has alpha 255 (skies, backgrounds, panels): drawn untinted, no blending is
    // needed.
    bool isFullyOpaque() const {
        measure();
        return fullyOpaque_;
    }
    // The mesh sprites draw when they show the whole picture: a convex polygon (pixels, origin
    // top-left, clockwise on screen) holding every non-transparent pixel with the reach of
    // linear filtering. The opaque bounds grown by a pixel, or the octagon that also cuts the
    // corners when that leaves at most 60% of the box; empty for a fully transparent picture.
    const std::vector<Vec2>& opaqueHull() const {
        measure();
        return hull_;
    }
    // The resolved path it came from, empty for pictures made in code.
    const std::string& path() const { return path_; }
    bool isPlaceholder() const { return placeholder_; }
    Color4B pixelAt(int x, int y) const;  // transparent black outside
    const std::vector<uint8_t>& pixels() const {
        decode();
        return pixels_ ? *pixels_ : noPixels();
    }
    // Whether the pixels are decoded and held in memory now.
    bool holdsPixels() const { return decoded_; }
    // Frees the decoded pixels of a picture file once the renderer holds its own copy; they are
    // decoded again if asked for. Pictures made in code keep theirs (they have no file).
    void dropPixels() const;
    // The pixels for the renderer's own copy, which may outlive the texture and its next
    // setPixels (pixels are never changed in place); a picture file's are dropped as by
    // dropPixels.
    std::shared_ptr<const std::vector<uint8_t>> sharePixels() const;
    // Changes with every change of the pixels (the renderer uploads again).
    unsigned long version() const { return version_; }
    // Replaces the pixels (labels re-render into the same texture).
    void setPixels(const uint8_t* rgba, int w, int h);

    Texture() = default;

private:
    friend class TextureCache;
    struct Ahead;
    // Decodes and measures the picture of `job` (any thread) and tells the waiting texture.
    static void decodeAheadNow(Ahead& job);
    // A picture file known by its header: decoded on first use.
    static Ref<Texture> deferred(const std::string& path, int w, int h);
    void measure() const {
        if (!measured_) decode();
    }
    void decode() const;
    void computeOpaqueBounds() const;
    // Takes `rgba` (w * h * 4 bytes) as the pixels without copying them.
    void adoptPixels(std::vector<uint8_t> rgba, int w, int h);
    static const std::vector<uint8_t>& noPixels();

    int w_ = 0, h_ = 0;
    float scale_ = 2;
    // Filled on first use for a deferred file; what is found in them with them.
    mutable std::shared_ptr<std::vector<uint8_t>> pixels_;
    mutable PixelRect opaque_;
    mutable std::vector<Vec2> hull_;
    mutable bool fullyOpaque_ = false;
    mutable bool decoded_ = true, measured_ = true;
    // A decode on another thread, until its pixels are taken.
    mutable std::shared_ptr<Ahead> ahead_;
    std::string path_;
    bool placeholder_ = false;
    unsigned long version_ = 0;
};

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();  // waits for its decodes ahead
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    static TextureCache* current();
    // The cache current() gives while the director has no renderer; null for none.
    static void setStandIn(TextureCache* cache);
    // Moves every texture, decode ahead and missing name of `other` into this cache.
    void takeFrom(TextureCache& other);
    // Decodes these textures' picture files on up to `threads` threads, biggest first; those
    // holding their pixels already are left out. Returns at once.
    void decodeAhead(const std::vector<Ref<Texture>>& textures, unsigned threads);

    // The texture of a content file name, loaded once per resolved path. Null when missing or
    // broken; each such name is logged once.
    Ref<Texture> addImage(const std::string& name);
    // The cached texture of a name, or null; loads nothing.
    Ref<Texture> find(const std::string& name) const;
    // Drops the textures only the cache still holds.
    void removeUnused();
    void clear();
    std::size_t size() const { return byPath_.size(); }

private:
    std::unordered_map<std::string, Ref<Texture>> byPath_;
    std::unordered_map<std::string, bool> missing_;
    std::vector<std::thread> workers_;
};

}  // namespace bk
