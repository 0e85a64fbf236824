#pragma once
// The checked description of a node graph, between reading the file and making the nodes.
// Everything here has passed the reader's checks, so making the nodes cannot fail.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bk/AnimationManager.h"
#include "bk/Geometry.h"
#include "bk/Node.h"

namespace bk::nodegraph {

enum class Kind {
    Node,
    Layer,
    ColorLayer,
    Sprite,
    Scale9,
    Label,
    Menu,
    MenuItem,
    Button,
    ScrollView,
    Particles,
    Ref
};

struct GraphDesc;

struct NodeDesc {
    Kind kind = Kind::Node;
    std::string id;

    // Common properties, each only when the file gives it.
    std::optional<Vec2> position, anchor;
    std::optional<Size> contentSize;
    std::optional<float> scaleX, scaleY, rotation;
    std::optional<bool> visible, cascadeOpacity, cascadeColor;
    std::optional<uint8_t> opacity;
    std::optional<Color3B> color;
    std::optional<int> tag, z;

    // Kind-specific.
    std::string file;            // sprite, scale9, particles, ref; menuItem: normal picture
    std::string selectedFile;    // menuItem
    std::string disabledFile;    // menuItem
    std::optional<Rect> rect;    // sprite: part of the picture, points, origin top-left
    std::optional<Rect> insets;  // scale9: left, top, right, bottom in points (as x, y, w, h)
    std::optional<Size> preferredSize;  // scale9, button
    std::optional<Size> viewSize;       // scrollView
    // label; button title
    std::string text, font;
    float fontSize = 12;
    int alignment = 1;  // 0 left, 1 centre, 2 right
    float width = 0;
    std::optional<std::string> title;
    std::optional<Color3B> titleColor;
    bool enabled = true;  // menuItem, button

    std::vector<NodeDesc> children;
    std::shared_ptr<const GraphDesc> ref;  // the referenced file, read and checked
};

struct TrackDesc {
    std::string node;  // id
    TimelineProperty property = TimelineProperty::Position;
    std::vector<Keyframe> keys;
};

struct TimelineDesc {
    std::string name;
    double duration = 0;
    bool autoplay = false;
    std::string next;
    std::vector<TrackDesc> tracks;
};

struct GraphDesc {
    std::string file;
    NodeDesc root;
    std::vector<TimelineDesc> timelines;
};

// Node kinds that draw, made by NodeGraphKinds.cpp. Each gets a checked desc and applies its
// kind-specific properties; the common ones are applied afterwards by the builder.
Ref<Node> makeSprite(const NodeDesc& desc);
Ref<Node> makeScale9(const NodeDesc& desc);
Ref<Node> makeLabel(const NodeDesc& desc);
Ref<Node> makeMenu(const NodeDesc& desc);
Ref<Node> makeMenuItem(const NodeDesc& desc);
Ref<Node> makeButton(const NodeDesc& desc);
// The scroll view, and the node its children go into.
Ref<Node> makeScrollView(const NodeDesc& desc, Node** childParent);
Ref<Node> makeParticles(const NodeDesc& desc);

}  // namespace bk::nodegraph
