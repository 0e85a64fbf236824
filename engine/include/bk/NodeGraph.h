#pragma once
// Node graphs: trees of typed nodes with named timelines, read from ".ccbi" files (JSON; the
// format is in docs/node-graph.md). A file is checked whole before any node is made, so a load
// gives either the complete tree or, for a missing or broken file, one log line naming the file
// and the fault and an empty node: never a partial tree.
//
//     bk::Ref<bk::Node> ship = bk::loadNodeGraph("bk_ship.ccbi", this);
//     addChild(ship, 5);
//     bk::animationManagerOf(ship.get())->runAnimationsForSequenceNamed("go");
//     auto* hull = ship->getChildByTag(3);
//
// Every root a load returns (the empty one too) is a NodeGraphRoot with its own animation
// manager; a "ref" node (another file loaded as a child) is the root of that file, with its own
// manager. A file's root must be a node, layer or colorLayer. File names inside a graph are found
// through the search paths, like the graph itself; absolute names and ".." are refused.
#include <cstddef>
#include <memory>
#include <string>

#include "bk/AnimationManager.h"
#include "bk/Node.h"

namespace bk {

class FileUtils;

constexpr int kMaxNodeGraphDepth = 64;             // node nesting, counted through refs
constexpr int kMaxNodeGraphRefChain = 16;          // files open inside one another
constexpr std::size_t kMaxNodeGraphNodes = 20000;  // nodes in one load, refs included

// What the root of a loaded graph is besides its node kind.
class NodeGraphRoot {
public:
    virtual ~NodeGraphRoot() = default;
    AnimationManager* getAnimationManager() const { return animation_.get(); }
    // The owner given to the load (a non-owning observer; null once the owner is gone).
    Node* getOwner() const { return owner_.lock().get(); }
    // The file name the graph was loaded as (empty for text loads without one).
    const std::string& getFileName() const { return file_; }

protected:
    NodeGraphRoot() = default;

private:
    friend struct NodeGraphBuilder;
    Ref<AnimationManager> animation_;
    std::weak_ptr<Node> owner_;
    std::string file_;
};

// The animation manager of a graph's root, or null when `root` is no graph root.
AnimationManager* animationManagerOf(const Node* root);

// Reads graphs through one set of search paths. Each read stands alone; `lastError()` tells what
// the previous one refused (empty after a clean load).
class NodeGraphReader {
public:
    explicit NodeGraphReader(const FileUtils& files) : files_(files) {}

    Ref<Node> readFile(const std::string& file, Node* owner = nullptr);
    // `nameForLog` names the text in log lines; refs inside it are read through the search paths.
    Ref<Node> readString(const std::string& text, const std::string& nameForLog,
                         Node* owner = nullptr);
    const std::string& lastError() const { return error_; }

    // Stand-ins: every kind that draws is made as a plain node with the same common properties
    // (a scroll view holds its children itself), so no picture, font or particle file is opened.
    // For checking files and for fuzzing; tags, ids and timelines stay as they are.
    void setStandIns(bool on) { standIns_ = on; }

private:
    const FileUtils& files_;
    std::string error_;
    bool standIns_ = false;
};

// Reads `file` through the director's search paths.
Ref<Node> loadNodeGraph(const std::string& file, Node* owner = nullptr);

}  // namespace bk
