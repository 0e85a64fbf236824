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

struct GraphSpec;

struct NodeSpec {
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

    std::vector<NodeSpec> children;
    std::shared_ptr<const GraphSpec> ref;  // the referenced file, read and checked
};

struct TrackSpec {
    std::string node;  // id
    TimelineProperty property = TimelineProperty::Position;
    std::vector<Keyframe> keys;
};

struct TimelineSpec {
    std::string name;
    double duration = 0;
    bool autoplay = false;
    std::string next;
    std::vector<TrackSpec> tracks;
};

struct GraphSpec {
    std::string file;
    NodeSpec root;
    std::vector<TimelineSpec> timelines;
};

// Node kinds that draw, made by NodeGraphKinds.cpp. Each gets a checked spec and applies its
// kind-specific properties; the common ones are applied afterwards by the builder.
Ref<Node> makeSprite(const NodeSpec& spec);
Ref<Node> makeScale9(const NodeSpec& spec);
Ref<Node> makeLabel(const NodeSpec& spec);
Ref<Node> makeMenu(const NodeSpec& spec);
Ref<Node> makeMenuItem(const NodeSpec& spec);
Ref<Node> makeButton(const NodeSpec& spec);
// The scroll view, and the node its children go into.
Ref<Node> makeScrollView(const NodeSpec& spec, Node** childParent);
Ref<Node> makeParticles(const NodeSpec& spec);

}  // namespace bk::nodegraph
