// Sprites, nine-slices, colour layers, ordering, cascading, clipping, blending, batching and the
// fade, checked by the pixels of an offscreen frame on each backend.
#include <SDL2/SDL_image.h>

#include <cmath>

#include "bk/FileUtils.h"
#include "bk/RenderTexture.h"
#include "bk/Scale9Sprite.h"
#include "bk/Sprite.h"
#include "engine/test_drawing_fixture.h"
#include "support/files_test_util.h"

namespace bk::test {
namespace {

using Drawing = DrawingTest;

// 80 x 40 pixels (40 x 20 points): the top-left quarter blue, the rest red.
Ref<Texture> quarterPicture() {
    // Row 0 is the top of the picture while node coordinates run upwards, so the blue quarter lies
    // at local x 0..20, y 10..20 points.
    return makePicture(80, 40, [](int x, int y) { return x < 40 && y < 20 ? kBlue : kRed; });
}

struct TransformCase {
    const char* name;
    float rotation, scaleX, scaleY;
    bool flipX;
    float parentRotation;
};

// Probe points come from the sprite's own convertToWorldSpace, so this checks that the drawn quad
// agrees with the node's transform, including its parent's. It does not check the transform by
// itself.
TEST_P(Drawing, TransformedSpriteCornersAndOrientation) {
    const TransformCase cases[] = {
        {"plain", 0, 1, 1, false, 0},
        {"rotated 30", 30, 1, 1, false, 0},
        {"mirrored by negative scale", -120, -1, 1, false, 0},
        {"non-uniform scale", 45, 1.5f, 0.5f, false, 0},
        {"flipped", 0, 1, 1, true, 0},
        {"nested in a rotated parent", 15, 1, -1, false, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene lives through all the cases; a sprite left over from the one before would
        // light up the points expected to be black.
        scene().removeAllChildren();
        auto parent = Node::create();
        // The middle of the 320 x 480 point design area, so that no rotation takes a corner off
        // the screen.
        parent->setPosition({160, 240});
        parent->setRotation(c.parentRotation);
        auto sprite = Sprite::createWithTexture(quarterPicture());
        ASSERT_EQ(sprite->getContentSize(), Size(40, 20));
        sprite->setPosition({10, 5});
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scaleX, c.scaleY);
        sprite->setFlippedX(c.flipX);
        parent->addChild(sprite);
        scene().addChild(parent);
        drawFrame();

        // 1.5 points from each corner along both of its edges, inwards and outwards.
        for (Vec2 corner : {Vec2{0, 0}, Vec2{40, 0}, Vec2{0, 20}, Vec2{40, 20}}) {
            const Vec2 w = sprite->convertToWorldSpace(corner);
            // Direction of an edge in world space. Dividing by the length takes the scale out, so
            // the probes stay 1.5 points from the corner even where the sprite is squeezed to half
            // its height.
            auto unit = [&](Vec2 other) {
                const Vec2 d = sprite->convertToWorldSpace(other) - w;
                return d / d.length();
            };
            // Each term points to a neighbouring corner: from (40, 20) these are (0, 20) and (40,
            // 0). For the plain sprite's corner (0, 0) the sum is (1.5, 1.5), or 3 pixels each
            // way.
            const Vec2 in =
                (unit({40 - corner.x, corner.y}) + unit({corner.x, 20 - corner.y})) * 1.5f;
            // Either picture colour will do here, since which one a corner shows depends on the
            // flip; only the clear colour is wrong.
            EXPECT_NE(at(w + in), kBlack) << "inside " << corner.x << "," << corner.y;
            EXPECT_TRUE(near(at(w - in), kBlack)) << "outside " << corner.x << "," << corner.y;
        }
        // Flipping maps x to 40 - x, so the blue seen at 10 moves to 30, still in the upper half.
        // The red probe at (30, 5) is in the lower half, which is red from side to side.
        const Vec2 blueAt = c.flipX ? Vec2{30, 15} : Vec2{10, 15};
        EXPECT_TRUE(near(at(sprite->convertToWorldSpace(blueAt)), kBlue));
        EXPECT_TRUE(near(at(sprite->convertToWorldSpace({30, 5})), kRed));
    }
}

TEST_P(Drawing, NineSliceKeepsItsBorderAtTheInsetSize) {
    // 16 x 16 points: a 4 point red border around a green middle.
    auto picture = makePicture(
        32, 32, [](int x, int y) { return x < 8 || y < 8 || x >= 24 || y >= 24 ? kRed : kGreen; });
    // The rectangle is the stretchable middle, in points. What is left over gives the other
    // insets: 16 - 4 - 8 = 4 on the right.
    auto panel = Scale9Sprite::createWithTexture(picture, {4, 4, 8, 8});
    EXPECT_EQ(panel->getOriginalSize(), Size(16, 16));
    EXPECT_FLOAT_EQ(panel->getInsetRight(), 4);
    panel->setAnchorPoint({0, 0});
    panel->setPosition({50, 100});
    // Plain stretching would widen the side borders to 4 * 100 / 16 = 25 points, and the probe at
    // x = 6 would then be red instead of green.
    panel->setPreferredSize({100, 60});
    scene().addChild(panel);
    drawFrame();
    auto px = [&](float x, float y) { return at(panel->convertToWorldSpace({x, y})); };
    // Pairs on either side of each border edge: x = 2 and 6 around 4, 94 and 98 around 96, y = 54
    // and 58 around 56. The last lies just past the right side.
    const struct {
        float x, y;
        Color4B want;
    } probes[] = {
        {2, 30, kRed}, {6, 30, kGreen},  {98, 30, kRed},    {94, 30, kGreen},
        {50, 2, kRed}, {50, 6, kGreen},  {50, 58, kRed},    {50, 54, kGreen},
        {2, 58, kRed}, {50, 30, kGreen}, {101, 30, kBlack},
    };
    for (const auto& p : probes) EXPECT_TRUE(near(px(p.x, p.y), p.want)) << p.x << "," << p.y;

    // Smaller than its corners: they shrink and meet, no middle is left.
    panel->setPreferredSize({6, 6});
    drawFrame();
    EXPECT_TRUE(near(px(3, 3), kRed));
    EXPECT_TRUE(near(px(7, 3), kBlack));
}

TEST_P(Drawing, ColourLayerFillsItsRectangle) {
    auto layer = ColorLayer::create({0, 0, 255, 255}, 100, 50);
    // A layer's position is its lower-left corner, unlike a sprite's, which is its middle. It
    // covers x 20..120 and y 30..80, and the probes sit 2 points inside and outside the far edges.
    layer->setPosition({20, 30});
    scene().addChild(layer);
    auto faint = ColorLayer::create({255, 0, 0, 128}, 20, 20);
    faint->setPosition({200, 300});
    scene().addChild(faint);
    drawFrame();
    EXPECT_TRUE(near(at({25, 35}), kBlue));
    EXPECT_TRUE(near(at({118, 78}), kBlue));
    EXPECT_TRUE(near(at({122, 35}), kBlack));
    EXPECT_TRUE(near(at({25, 82}), kBlack));
    // Red at alpha 128 over black gives 255 * 128 / 255 = 128, while the frame's own alpha stays
    // 255.
    EXPECT_TRUE(near(at({210, 310}), {128, 0, 0, 255}));
}

TEST_P(Drawing, DirectorReadsPixelsOfTheLastFrame) {
    auto layer = ColorLayer::create({0, 255, 0, 255}, 100, 50);
    layer->setPosition({20, 30});
    scene().addChild(layer);
    auto corner = ColorLayer::create({255, 0, 0, 255}, 1, 1);  // lower-left corner
    scene().addChild(corner);
    auto top = ColorLayer::create({0, 0, 255, 255}, 1, 1);  // upper-right corner
    top->setPosition({319, 479});
    scene().addChild(top);
    drawFrame();
    Director& d = stage().director();
    // The fallback colour matches none of the expected ones, so a read that gives nothing fails
    // the check instead of passing as black.
    auto px = [&](Vec2 p) { return d.readPixel(p).value_or(Color4B{1, 2, 3, 4}); };
    EXPECT_TRUE(near(px({25, 35}), kGreen));
    EXPECT_TRUE(near(px({130, 35}), kBlack));
    EXPECT_TRUE(near(px({0, 0}), kRed));
    // The last pixel of the frame: 319.9 * 2 falls in column 639 of 0..639.
    EXPECT_TRUE(near(px({319.9f, 479.9f}), kBlue));
    EXPECT_TRUE(near(px({1, 1}), kBlack));
    layer->removeFromParent();  // the last frame drawn still shows it
    EXPECT_TRUE(near(px({25, 35}), kGreen));
    // Valid positions are half-open, 0 <= x < 320 and 0 <= y < 480, so 320 and 480 are already
    // outside. NaN has to be refused as well.
    for (Vec2 outside : {Vec2{-1, 10}, Vec2{10, -0.5f}, Vec2{320, 10}, Vec2{10, 480}, Vec2{NAN, 0}})
        EXPECT_EQ(d.readPixel(outside), std::nullopt) << outside.x << ", " << outside.y;
    // A frame has been drawn, so the refusals above must come from the positions, not from there
    // being nothing to read.
    EXPECT_FALSE(stage().logged("no frame"));
}

TEST_P(Drawing, OpacityAndColourCascadeOnlyWhenEnabled) {
    // The parent is half opaque and yellow in every case and only its two flags change. White at
    // 128 / 255 over black gives 128, and yellow takes away the blue channel.
    const struct {
        const char* name;
        bool cascadeOpacity, cascadeColor;
        Color4B want;
    } cases[] = {
        {"no cascade", false, false, kWhite},
        {"opacity", true, false, {128, 128, 128, 255}},
        {"colour", false, true, {255, 255, 0, 255}},
        {"both", true, true, {128, 128, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene().removeAllChildren();
        auto parent = Node::create();
        parent->setOpacity(128);
        parent->setColor({255, 255, 0});
        parent->setCascadeOpacityEnabled(c.cascadeOpacity);
        parent->setCascadeColorEnabled(c.cascadeColor);
        auto middle = Node::create();  // cascades too, so the grandchild sees it
        middle->setCascadeOpacityEnabled(true);
        middle->setCascadeColorEnabled(true);
        middle->addChild(ColorLayer::create(kWhite, 50, 50));
        parent->addChild(middle);
        scene().addChild(parent);
        drawFrame();
        EXPECT_TRUE(near(at({25, 25}), c.want));
    }
}

TEST_P(Drawing, ZOrderThenOrderOfArrival) {
    // Squares that share a place cover each other exactly, so one probe tells which is on top. The
    // children below pass y = 0 because their position is relative to the parent square.
    auto square = [](Color4B c, float x, float y = 100) {
        auto l = ColorLayer::create(c, 20, 20);
        l->setPosition({x, y});
        return l;
    };
    // Red comes first but has the higher z, so it must win over the blue one added after it;
    // arrival decides only between equal z.
    scene().addChild(square(kRed, 0), 1);
    scene().addChild(square(kBlue, 0), 0);  // later but lower
    scene().addChild(square(kRed, 40), 0);
    scene().addChild(square(kBlue, 40), 0);  // same z, later: on top
    // A negative-z child goes under its parent, a positive one over it.
    auto under = square(kRed, 80);
    under->addChild(square(kBlue, 0, 0), -1);
    scene().addChild(under);
    auto over = square(kRed, 120);
    over->addChild(square(kBlue, 0, 0), 1);
    scene().addChild(over);
    drawFrame();
    EXPECT_TRUE(near(at({10, 110}), kRed));
    EXPECT_TRUE(near(at({50, 110}), kBlue));
    EXPECT_TRUE(near(at({90, 110}), kRed));
    EXPECT_TRUE(near(at({130, 110}), kBlue));
}

// Draws straight through the renderer, with no scene, so that only the clip stack decides what
// shows.
TEST_P(Drawing, ClipRectanglesNestAndPop) {
    renderer().beginFrame(kBlack);
    renderer().pushClip(AffineTransform::identity(), {10, 10, 100, 100});
    // The transform moves this rectangle to 50..150. Nested clips intersect, so with the outer
    // 10..110 only 50..110 is left for the white fill; (115, 115) is in this rectangle but not in
    // the outer one.
    renderer().pushClip(AffineTransform::translation(50, 50), {0, 0, 100, 100});
    renderer().fillRect(AffineTransform::identity(), {0, 0, 320, 480}, kWhite);
    renderer().popClip();
    // With the inner clip gone the outer one applies again: the fill from 0 to 30 shows only from
    // 10, hence red at 20 and black at 5.
    renderer().fillRect(AffineTransform::identity(), {0, 0, 30, 30}, kRed);
    renderer().popClip();
    renderer().popClip();  // one too many: ignored
    // Lies outside both earlier rectangles, so it shows only if the stack is really empty and the
    // extra pop did no harm to it.
    renderer().fillRect(AffineTransform::identity(), {200, 200, 10, 10}, kBlue);
    renderer().endFrame();
    EXPECT_TRUE(near(at({65, 65}), kWhite));
    EXPECT_TRUE(near(at({105, 105}), kWhite));
    EXPECT_TRUE(near(at({40, 40}), kBlack));    // inside the outer clip only
    EXPECT_TRUE(near(at({115, 115}), kBlack));  // outside both
    EXPECT_TRUE(near(at({20, 20}), kRed));
    EXPECT_TRUE(near(at({5, 5}), kBlack));
    EXPECT_TRUE(near(at({205, 205}), kBlue));
}

TEST_P(Drawing, StraightAlphaAndAdditiveBlending) {
    scene().addChild(ColorLayer::create(kBlue, 320, 480));
    auto half = Sprite::createWithTexture(solidPicture(20, 20, {255, 0, 0, 128}));
    half->setPosition({50, 50});
    scene().addChild(half);
    auto glow = Sprite::createWithTexture(solidPicture(20, 20, kRed));
    glow->setPosition({100, 50});
    glow->setBlendMode(BlendMode::Additive);
    scene().addChild(glow);
    drawFrame();
    // Normal blending weighs by alpha: red 255 * 128 / 255 = 128, and blue keeps the other 127.
    // Additive leaves the blue whole and adds the red to it.
    EXPECT_TRUE(near(at({50, 50}), {128, 0, 127, 255}));
    EXPECT_TRUE(near(at({100, 50}), {255, 0, 255, 255}));
}

TEST_P(Drawing, OneCallPerRunOfTextureAndOffScreenQuadsCulled) {
    auto picture = solidPicture(8, 8, kRed);
    // Sprites of 4 x 4 points along a diagonal. The first, centred on (0, 0), is partly off the
    // screen but must still be drawn, so all 200 count for two triangles each.
    for (int i = 0; i < 200; ++i) {
        auto s = Sprite::createWithTexture(picture);
        s->setPosition({static_cast<float>(i % 300), static_cast<float>(i)});
        scene().addChild(s);
    }
    for (int i = 0; i < 50; ++i) {
        auto s = Sprite::createWithTexture(picture);
        // Spans x -102..-98, wholly off the screen, so these quads are counted as culled and add
        // no triangles.
        s->setPosition({-100, static_cast<float>(i)});
        scene().addChild(s);
    }
    drawFrame();
    EXPECT_EQ(renderer().lastFrameStats().drawCalls, 1);
    EXPECT_EQ(renderer().lastFrameStats().triangles, 400);
    EXPECT_EQ(renderer().lastFrameStats().culledQuads, 50);

    // Another texture (or a colour layer) in between splits the run.
    scene().addChild(ColorLayer::create(kBlue, 10, 10));
    scene().addChild(Sprite::createWithTexture(picture));
    drawFrame();
    // The 200 sprites, then the layer, then the last sprite. That one uses the first run's texture
    // but may not join it, or it would go under the layer.
    EXPECT_EQ(renderer().lastFrameStats().drawCalls, 3);
}

TEST_P(Drawing, TransparentMarginsAreNotDrawnButPlacementStays) {
    // 64 x 64 pixels with only a 16 x 16 green square at (8, 40).
    auto picture = makePicture(64, 64, [](int x, int y) {
        // The margin is white with alpha 0, so it would stand out on the black frame if it were
        // drawn without regard to alpha.
        return x >= 8 && x < 24 && y >= 40 && y < 56 ? kGreen : Color4B{255, 255, 255, 0};
    });
    // Bounds are in pixels with rows counted from the top. Rows 40..56 of 64 are 8..24 from the
    // bottom, or 4..12 points, which puts the square at 84 + 4 = 88.
    EXPECT_EQ(picture->opaqueBounds(), (PixelRect{8, 40, 16, 16}));
    auto sprite = Sprite::createWithTexture(picture);
    EXPECT_EQ(sprite->getContentSize(), Size(32, 32));
    sprite->setPosition({100, 100});  // node origin at (84, 84); the square covers 88..96
    scene().addChild(sprite);
    drawFrame();
    EXPECT_EQ(renderer().lastFrameStats().triangles, 2);
    EXPECT_TRUE(near(at({92, 92}), kGreen));
    // One pixel inside the square's upper-left corner, to catch a trimmed quad that is shifted or
    // cut too tight.
    EXPECT_TRUE(near(at({88.5f, 95.5f}), kGreen));
    EXPECT_TRUE(near(at({86, 92}), kBlack));
    EXPECT_TRUE(near(at({98, 92}), kBlack));
    EXPECT_TRUE(near(at({92, 98}), kBlack));

    // A diamond is drawn as its octagon; a disc, whose corners save little, as its square.
    auto shape = [](bool diamond) {
        return makePicture(64, 64, [diamond](int x, int y) {
            // Distances are taken from pixel centres to the middle of the picture at 32, which
            // keeps the shape symmetric.
            const float dx = std::fabs(x + 0.5f - 32), dy = std::fabs(y + 0.5f - 32);
            const bool in = diamond ? dx + dy < 30 : dx * dx + dy * dy < 30 * 30;
            return in ? kRed : Color4B{0, 0, 0, 0};
        });
    };
    // The diamond fills only about half of the square around it, while the disc fills more than
    // three quarters.
    EXPECT_EQ(shape(true)->opaqueHull().size(), 8u);
    EXPECT_EQ(shape(false)->opaqueHull().size(), 4u);
    auto diamond = Sprite::createWithTexture(shape(true));
    diamond->setPosition({200, 200});  // 32 x 32 points, tips 15 points from the middle
    scene().addChild(diamond);
    drawFrame();
    // Two for the green square, which is still in the scene, and 8 - 2 = 6 for the octagon.
    EXPECT_EQ(renderer().lastFrameStats().triangles, 2 + 6);
    for (Vec2 tip : {Vec2{13.5f, 0}, Vec2{-13.5f, 0}, Vec2{0, 13.5f}, Vec2{0, -13.5f}}) {
        EXPECT_TRUE(near(at(Vec2{200, 200} + tip), kRed)) << tip.x << "," << tip.y;
    }
    EXPECT_TRUE(near(at({200 + 9, 200 + 9}), kBlack));
    diamond->removeFromParent();
    // A picture with no visible pixel gives no geometry at all, and the diamond has gone from the
    // scene.
    sprite->setTexture(makePicture(16, 16, [](int, int) { return Color4B{0, 0, 0, 0}; }));
    drawFrame();
    EXPECT_EQ(renderer().lastFrameStats().triangles, 0);
}

TEST_P(Drawing, OpaquePicturesStillBlendWhenFadedOrAdded) {
    EXPECT_TRUE(solidPicture(4, 4, kRed)->isFullyOpaque());
    // A single pixel at alpha 254 is enough to make the picture count as not opaque.
    EXPECT_FALSE(makePicture(4, 4, [](int x, int y) {
                     return x == 3 && y == 0 ? Color4B{255, 0, 0, 254} : kRed;
                 })->isFullyOpaque());
    EXPECT_FALSE(Texture::fromPixels(nullptr, 0, 0)->isFullyOpaque());

    // Over a blue field: at full opacity the picture replaces it; faded or additive it mixes.
    scene().addChild(ColorLayer::create(kBlue, 320, 480));
    // The parameter hides the fixture's at() inside this lambda.
    auto add = [&](Vec2 at, uint8_t opacity, BlendMode blend) {
        auto s = Sprite::createWithTexture(solidPicture(32, 32, kRed));
        s->setPosition(at);
        s->setOpacity(opacity);
        s->setBlendMode(blend);
        scene().addChild(s);
    };
    add({50, 50}, 255, BlendMode::Normal);
    add({150, 50}, 128, BlendMode::Normal);
    add({250, 50}, 255, BlendMode::Additive);
    drawFrame();
    // Compared exactly, without tolerance: an opaque picture at full opacity must leave no trace
    // of the blue. The other two use an equally opaque picture, so opacity and blend mode have to
    // be looked at too.
    EXPECT_EQ(at({50, 50}), kRed);
    EXPECT_TRUE(near(at({150, 50}), {128, 0, 127, 255}, 3));
    EXPECT_TRUE(near(at({250, 50}), {255, 0, 255, 255}, 3));
}

TEST_P(Drawing, PictureFilesSubRectanglesAndTheCache) {
    bk::testing::TempDir dir;
    {
        auto strip = makePicture(40, 20, [](int x, int) { return x < 20 ? kRed : kBlue; });
        // The surface borrows the pixels without copying them, so the strip has to outlive it. A
        // row is 40 * 4 = 160 bytes.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(strip->pixels().data()), 40, 20, 32, 160, SDL_PIXELFORMAT_RGBA32);
        ASSERT_EQ(IMG_SavePNG(s, (dir / "strip.png").c_str()), 0);
        SDL_FreeSurface(s);
    }
    stage().director().files().setDefaultRoot(dir.path());
    auto whole = Sprite::create("strip.png");
    EXPECT_EQ(whole->getContentSize(), Size(20, 10));
    // The rectangle is in points, so x from 10 means pixel 20, where the blue half starts.
    auto right = Sprite::create("strip.png", {10, 0, 10, 10});
    EXPECT_EQ(right->getContentSize(), Size(10, 10));
    EXPECT_EQ(whole->getTexture(), right->getTexture());
    right->setPosition({100, 100});
    scene().addChild(right);
    drawFrame();
    EXPECT_TRUE(near(at({100, 100}), kBlue));
    // The sprite covers 95..105. Blue close to its left edge shows that the rectangle begins at
    // the blue half and not in the red.
    EXPECT_TRUE(near(at({96, 100}), kBlue));
    EXPECT_TRUE(near(at({94, 100}), kBlack));
}

TEST_P(Drawing, MissingPictureLogsOnceAndShowsAPlaceholder) {
    auto sized = Sprite::create("no-such-picture.png", {0, 0, 20, 10});
    auto unsized = Sprite::create("no-such-picture.png");
    auto panel = Scale9Sprite::create("no-such-picture.png", {2, 2, 2, 2});
    ASSERT_TRUE(sized && unsized && panel);
    EXPECT_EQ(sized->getContentSize(), Size(20, 10));
    EXPECT_EQ(unsized->getContentSize(), Size(0, 0));
    // Three nodes ask for the same missing file, but only one line in the whole log may name it.
    int lines = 0;
    for (const auto& l : stage().logLines())
        lines += l.find("no-such-picture.png") != std::string::npos;
    EXPECT_EQ(lines, 1);

    sized->setPosition({50, 50});
    panel->setPreferredSize({10, 10});
    panel->setPosition({100, 50});
    scene().addChild(sized);
    scene().addChild(unsized);
    scene().addChild(panel);
    drawFrame();
    // The placeholder is magenta. It keeps the size of the requested rectangle, here y 45..55, so
    // 57 is already black.
    EXPECT_TRUE(near(at({50, 50}), {255, 0, 255, 255}));
    EXPECT_TRUE(near(at({100, 50}), {255, 0, 255, 255}));
    EXPECT_TRUE(near(at({50, 57}), kBlack));
}

TEST_P(Drawing, FadeOverlayIsBlackAtMidFade) {
    // Both scenes are white, so the brightness read depends on the overlay alone, whichever scene
    // is beneath it.
    auto white = [] {
        auto s = Scene::create();
        s->addChild(ColorLayer::create(kWhite));
        return s;
    };
    scene().addChild(ColorLayer::create(kWhite));
    drawFrame();
    EXPECT_TRUE(near(at({160, 240}), kWhite));
    stage().director().replaceSceneWithFade(white(), 1.0f);
    stage().step(15);
    drawFrame();
    // The opacity is bounded only loosely, but the pixel is then checked against the value read
    // here: at 128, white would show as 255 - 128 = 127.
    const uint8_t quarter = stage().director().fadeOverlayOpacity();
    EXPECT_GT(quarter, 64);
    EXPECT_LT(quarter, 192);
    EXPECT_TRUE(near(at({160, 240}),
                     {uint8_t(255 - quarter), uint8_t(255 - quarter), uint8_t(255 - quarter), 255},
                     3));
    // Goes step by step to stop at the peak, as a fixed number of steps could run past it. The cap
    // ends the loop if the peak never comes, and the assertion below then fails.
    for (int i = 0; i < 60 && stage().director().fadeOverlayOpacity() < 255; ++i) stage().step();
    drawFrame();
    ASSERT_EQ(stage().director().fadeOverlayOpacity(), 255);
    EXPECT_TRUE(near(at({160, 240}), kBlack, 2));
    EXPECT_TRUE(near(at({1, 1}), kBlack, 2));
}

TEST_P(Drawing, DegenerateTransformsAndSizesAreSafe) {
    const float nan = std::nanf("");
    auto odd = Sprite::createWithTexture(solidPicture(8, 8, kRed));
    // The sprites have no position to check; what counts is that the frame is finished and can
    // still be read afterwards.
    odd->setScale(nan, 1e30f);
    scene().addChild(odd);
    auto flat = Sprite::createWithTexture(solidPicture(8, 8, kRed));
    flat->setScale(0);
    scene().addChild(flat);
    // Neither an enormous width nor a negative height may reach the pixel size as it is; both must
    // come out positive.
    auto huge = RenderTexture::create(1e9f, -5);
    EXPECT_GT(huge->pixelWidth(), 0);
    EXPECT_GT(huge->pixelHeight(), 0);
    renderer().beginFrame();
    renderer().pushClip(AffineTransform::scaling(nan, 1e30f), {0, 0, 10, 10});
    stage().director().drawScene(renderer());
    renderer().popClip();
    // Index 7 points past the three vertices, which must be reported in the log.
    const int bad[3] = {0, 1, 7};
    const Vertex v[3] = {};
    renderer().drawTriangles(nullptr, v, 3, bad, 3);
    renderer().endFrame();
    EXPECT_TRUE(stage().logged("out of 3 vertices"));
    // A position that is not a number reads as all zeros, alpha included, which tells it from the
    // opaque black of a cleared frame.
    EXPECT_EQ(renderer().readPixel({nan, 1e30f}), Color4B(0, 0, 0, 0));
    EXPECT_TRUE(near(at({160, 240}), kBlack));
}

// Gives the TEST_P bodies above their backends; without it they have no parameter to run with.
BK_DRAWING_BACKENDS(Drawing);

}  // namespace
}  // namespace bk::test
