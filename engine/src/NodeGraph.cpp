// Node-graph reader, second half: a checked description (NodeGraphParser.cpp) to nodes and an
// animation manager.
#include "bk/NodeGraph.h"

#include <string>
#include <unordered_map>

#include "NodeGraphDescription.h"
#include "NodeGraphParser.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Scene.h"

namespace bk {

// --- making the nodes
// ------------------------------------------------------------------------------

namespace {

// Makes one object that is both a node of the wanted kind and a NodeGraphRoot, so the graph's data
// lives exactly as long as its root and animationManagerOf can find it with a cast.
template <class Base>
class GraphRootNode final : public Base, public NodeGraphRoot {};

}  // namespace

// Works depth first: buildGraph makes a root, fill sets its properties and calls make for each
// child, and make calls fill again or, for a ref, buildGraph. One builder serves a file and the
// files it refers to.
struct NodeGraphBuilder {
    using Kind = nodegraph::Kind;
    using NodeDesc = nodegraph::NodeDesc;
    using GraphDesc = nodegraph::GraphDesc;

    // Borrowed, and handed to the root of each nested graph as well.
    Node* owner = nullptr;
    // When set, kinds that draw are replaced by plain nodes, which keep the tree, the ids and the
    // common properties.
    bool standIns = false;

    static Ref<Node> emptyRoot(const std::string& file, Node* owner) {
        auto root = std::make_shared<GraphRootNode<Node>>();
        attach(*root, *root, file, owner);
        return root;
    }

    // node and root are the same object seen as two types. The owner is held weakly, so a graph
    // that sits below its owner does not keep it alive.
    static void attach(Node& node, NodeGraphRoot& root, const std::string& file, Node* owner) {
        root.animation_ = AnimationManager::create(&node);
        root.file_ = file;
        if (owner) root.owner_ = owner->weak_from_this();
    }

    Ref<Node> buildGraph(const GraphDesc& graph) {
        Ref<Node> root;
        // Ref<Node> hides the NodeGraphRoot side of the object, so it is noted here while the full
        // type is known.
        NodeGraphRoot* asRoot = nullptr;
        switch (graph.root.kind) {
            case Kind::Layer: {
                auto r = std::make_shared<GraphRootNode<Layer>>();
                asRoot = r.get();
                root = r;
                break;
            }
            case Kind::ColorLayer: {
                auto r = std::make_shared<GraphRootNode<ColorLayer>>();
                // White at window size is only the start; fill then applies the colour and
                // contentSize the file gives.
                r->initWithColor({255, 255, 255, 255}, Director::getInstance().getWinSize());
                asRoot = r.get();
                root = r;
                break;
            }
            // The parser lets only three kinds be a root, so this is the plain node.
            default: {
                auto r = std::make_shared<GraphRootNode<Node>>();
                asRoot = r.get();
                root = r;
                break;
            }
        }
        // A fresh map for each graph, because ids are unique only within one file. The plain
        // pointers hold while root owns the nodes.
        std::unordered_map<std::string, Node*> ids;
        // Has to come before the timelines, which look their nodes up in ids. The parser has
        // checked those names, so at() finds them.
        fill(*root, root.get(), graph.root, ids);
        attach(*root, *asRoot, graph.file, owner);

        AnimationManager& anim = *asRoot->getAnimationManager();
        std::string autoplay;
        for (const nodegraph::TimelineDesc& desc : graph.timelines) {
            Timeline tl;
            tl.name = desc.name;
            tl.duration = desc.duration;
            tl.next = desc.next;
            for (const nodegraph::TrackDesc& track : desc.tracks)
                tl.tracks.push_back({Handle<Node>(ids.at(track.node)), track.property, track.keys});
            anim.addTimeline(std::move(tl));
            if (desc.autoplay) autoplay = desc.name;
        }
        // Comes after the properties are set and before autoplay starts, while the nodes still
        // hold what the file gave them.
        anim.captureBaseValues();
        if (!autoplay.empty()) {
            anim.setAutoPlaySequenceName(autoplay);
            anim.runAnimationsForSequenceNamed(autoplay);
        }
        return root;
    }

    Ref<Node> make(const NodeDesc& desc, std::unordered_map<std::string, Node*>& ids) {
        Ref<Node> node;
        // Stays null unless the kind keeps its children elsewhere; a scroll view sets it to its
        // container.
        Node* childParent = nullptr;
        if (standIns && desc.kind != Kind::Ref && desc.kind != Kind::Node &&
            desc.kind != Kind::Layer && desc.kind != Kind::ColorLayer) {
            node = Node::create();
            if (desc.viewSize) node->setContentSize(*desc.viewSize);
            fill(*node, node.get(), desc, ids);
            return node;
        }
        switch (desc.kind) {
            case Kind::Node:
                node = Node::create();
                break;
            case Kind::Layer:
                node = Layer::create();
                break;
            case Kind::ColorLayer:
                node = ColorLayer::create({255, 255, 255, 255});
                break;
            case Kind::Sprite:
                node = nodegraph::makeSprite(desc);
                break;
            case Kind::Scale9:
                node = nodegraph::makeScale9(desc);
                break;
            case Kind::Label:
                node = nodegraph::makeLabel(desc);
                break;
            case Kind::Menu:
                node = nodegraph::makeMenu(desc);
                break;
            case Kind::MenuItem:
                node = nodegraph::makeMenuItem(desc);
                break;
            case Kind::Button:
                node = nodegraph::makeButton(desc);
                break;
            case Kind::ScrollView:
                node = nodegraph::makeScrollView(desc, &childParent);
                break;
            case Kind::Particles:
                node = nodegraph::makeParticles(desc);
                break;
            case Kind::Ref:
                // The nested graph is complete, with any autoplay started, before fill below puts
                // this desc's properties over those of its root.
                node = buildGraph(*desc.ref);
                break;
        }
        fill(*node, childParent ? childParent : node.get(), desc, ids);
        return node;
    }

    // Common properties, the id, then the children in file order.
    void fill(Node& node, Node* childParent, const NodeDesc& desc,
              std::unordered_map<std::string, Node*>& ids) {
        // For a scroll view contentSize is the size of the container, which makeScrollView has
        // set; here it would replace the size of the view.
        if (desc.contentSize && desc.kind != Kind::ScrollView)
            node.setContentSize(*desc.contentSize);
        if (desc.anchor) node.setAnchorPoint(*desc.anchor);
        if (desc.position) node.setPosition(*desc.position);
        if (desc.scaleX) node.setScaleX(*desc.scaleX);
        if (desc.scaleY) node.setScaleY(*desc.scaleY);
        if (desc.rotation) node.setRotation(*desc.rotation);
        if (desc.visible) node.setVisible(*desc.visible);
        if (desc.opacity) node.setOpacity(*desc.opacity);
        if (desc.color) node.setColor(*desc.color);
        if (desc.cascadeOpacity) node.setCascadeOpacityEnabled(*desc.cascadeOpacity);
        if (desc.cascadeColor) node.setCascadeColorEnabled(*desc.cascadeColor);
        if (desc.tag) node.setTag(*desc.tag);
        // The node has no parent yet, so this only stores z. The one-argument addChild below then
        // keeps both z and tag.
        if (desc.z) node.setLocalZOrder(*desc.z);
        // On a ref this replaces the name its root got from its own file, and enters that root
        // under the new id in the outer map.
        if (!desc.id.empty()) {
            node.setName(desc.id);
            ids[desc.id] = &node;
        }
        // Each subtree is finished before it is attached, and children of equal z draw in file
        // order.
        for (const NodeDesc& child : desc.children) childParent->addChild(make(child, ids));
    }
};

// A null root or a node that is not a graph's root gives null.
AnimationManager* animationManagerOf(const Node* root) {
    const auto* graph = dynamic_cast<const NodeGraphRoot*>(root);
    return graph ? graph->getAnimationManager() : nullptr;
}

// Failure shows in error_ and the log, not in the result: the caller then gets an empty root that
// still has an animation manager. After success error_ is empty.
Ref<Node> NodeGraphReader::readFile(const std::string& file, Node* owner) {
    error_.clear();
    // The name is checked before it is used to look for a file.
    if (!FileUtils::isSafeContentName(file)) {
        error_ = "not a content file name";
    } else if (!files_.isFileExist(file)) {
        error_ = "file not found";
    } else if (std::optional<std::string> source = files_.readText(file)) {
        const nodegraph::Described described =
            nodegraph::describe(files_, *source, file, files_.fullPathForFilename(file));
        if (described.graph) {
            NodeGraphBuilder builder{owner, standIns_};
            return builder.buildGraph(*described.graph);
        }
        error_ = described.error;
    } else {
        error_ = "cannot be read";
    }
    log("node graph '%s': %s", file.c_str(), error_.c_str());
    return NodeGraphBuilder::emptyRoot(file, owner);
}

Ref<Node> NodeGraphReader::readString(const std::string& source, const std::string& nameForLog,
                                      Node* owner) {
    error_.clear();
    // The last argument is the key for cycle checks. The leading newline sets it apart from a
    // resolved path, so a ref to a real file called nameForLog is not taken for a cycle.
    const nodegraph::Described described =
        nodegraph::describe(files_, source, nameForLog, "\n" + nameForLog);
    if (described.graph) {
        NodeGraphBuilder builder{owner, standIns_};
        return builder.buildGraph(*described.graph);
    }
    error_ = described.error;
    log("node graph '%s': %s", nameForLog.c_str(), error_.c_str());
    return NodeGraphBuilder::emptyRoot(nameForLog, owner);
}

// The reader ends here together with its error text, so a failure can be seen only in the log.
Ref<Node> loadNodeGraph(const std::string& file, Node* owner) {
    NodeGraphReader reader(Director::getInstance().files());
    return reader.readFile(file, owner);
}

}  // namespace bk
