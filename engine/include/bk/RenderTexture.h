#pragma once
// RenderTexture: an offscreen picture to draw nodes or the running scene into, then save. Its
// pixel size is its point size times the content scale factor (2), whatever the window's size.
// After end() the picture is kept in memory: the node draws it like a sprite (anchor: the
// middle) and saveToFile writes it.
//
//   auto rt = bk::RenderTexture::create(winSize.width, winSize.height);
//   rt->beginWithClear(0, 0, 0, 1);
//   rt->drawScene();                  // or rt->drawNode(*someNode)
//   rt->end();
//   rt->saveToFile("share.jpg");      // into FileUtils::writablePath()
//
// It needs the director's renderer; without one, begin/draw/end do nothing, the picture is
// transparent and saveToFile fails with a log line.
#include <string>

#include "bk/Node.h"
#include "bk/Texture.h"

namespace bk {

class RenderTexture : public Node {
public:
    static Ref<RenderTexture> create(float widthPoints, float heightPoints);

    RenderTexture();
    ~RenderTexture() override;  // ends a capture still open

    // Starts drawing into the picture, cleared to a colour with channels 0..1.
    void beginWithClear(float r, float g, float b, float a);
    void begin();  // keeps what is there
    // Draws `node` with its own transform, as if its parent were at the picture's origin.
    void drawNode(Node& node);
    // Draws what the director shows this frame (the scene and any fade).
    void drawScene();
    void end();

    // Writes the picture into the writable folder as JPEG (quality 90) or PNG. `name` is a plain
    // file name: one with a folder part or ".." is refused. False (and a log line) on failure.
    bool saveToFile(const std::string& name, bool jpeg = true);
    // The picture as it was at the last end().
    const Ref<Texture>& getTexture() const { return picture_; }
    int pixelWidth() const { return pw_; }
    int pixelHeight() const { return ph_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
              Color3B color) override;

private:
    // Only between begin and end: the renderer drawing and its target for the picture.
    Renderer* drawing_ = nullptr;
    void* target_ = nullptr;
    int pw_ = 0, ph_ = 0;
    Ref<Texture> picture_;
};

}  // namespace bk
