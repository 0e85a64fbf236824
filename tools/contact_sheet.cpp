// contact_sheet: one PNG showing every picture and every node graph of the content folder, each
// in a cell with its name, so a reviewer sees all content at a glance (art/sheet runs it).
//
//     contact_sheet OUT.png [CONTENT_DIR]
//
// Cells are grouped by content folder ("publish", "sample", ...), pictures first, then node
// graphs. A picture is shown at its own pixel size when it fits; a node graph is drawn after its
// autoplay timeline has run for kGraphSeconds, fitted to the bounds of what it shows. The file is
// loaded with its folder ahead of "publish", as the game's start-up does. Exit status 1 when a
// file logged a problem while loading (the sheet is written all the same and marks the cell).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bk/AnimationManager.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Label.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "bk/ParticleSystem.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"
#include "bk/Sprite.h"
#include "bk/Texture.h"

namespace fs = std::filesystem;
using namespace bk;

namespace {

// Layout in points; the sheet is drawn at 2 pixels a point, so pictures show pixel for pixel.
constexpr float kPixelsPerPoint = 2;
constexpr float kCell = 100;        // square picture area of a cell
constexpr float kLabelHeight = 20;  // two lines of small text under it
constexpr float kGap = 6;
constexpr float kMargin = 10;
constexpr float kHeaderHeight = 22;
constexpr int kMinColumns = 8;
constexpr float kMaxSheetPixels = 8000;  // keeps the target inside common texture limits
constexpr float kGraphSeconds = 1.0f;
constexpr float kFrame = 1.0f / 60;
constexpr float kSmallFont = 7, kHeaderFont = 10;
constexpr const char* kResolutionFolder = "resources-iphonehd";
const Color4B kSheetColour{34, 36, 40, 255};
const Color3B kTextColour{235, 235, 235};
const Color3B kErrorColour{255, 90, 90};

struct Item {
    std::string folder;  // top folder of the content dir
    std::string name;    // as the game asks for it
    bool graph = false;
};

struct Section {
    std::string title;
    std::vector<Item> items;
};

// Folder by folder: pictures (names relative to the resolution folder), then node graphs.
std::vector<Section> findContent(const fs::path& root) {
    std::map<std::string, std::vector<Item>> pictures, graphs;
    for (const auto& top : fs::directory_iterator(root)) {
        if (!top.is_directory()) continue;
        const std::string folder = top.path().filename().string();
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = entry.path().extension().string();
            if (ext != ".png" && ext != ".ccbi") continue;
            fs::path rel = entry.path().lexically_relative(top.path());
            if (*rel.begin() == kResolutionFolder) rel = rel.lexically_relative(kResolutionFolder);
            Item item{folder, rel.generic_string(), ext == ".ccbi"};
            (item.graph ? graphs : pictures)[folder].push_back(item);
        }
    }
    std::vector<Section> sections;
    auto add = [&](std::map<std::string, std::vector<Item>>& byFolder, const std::string& folder,
                   const char* kind) {
        auto it = byFolder.find(folder);
        if (it == byFolder.end()) return;
        std::sort(it->second.begin(), it->second.end(),
                  [](const Item& a, const Item& b) { return a.name < b.name; });
        sections.push_back({folder + ": " + kind, it->second});
    };
    std::vector<std::string> folders;
    for (const auto& [folder, items] : pictures) folders.push_back(folder);
    for (const auto& [folder, items] : graphs) {
        if (!pictures.count(folder)) folders.push_back(folder);
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        add(pictures, folder, "pictures");
        add(graphs, folder, "node graphs");
    }
    return sections;
}

// A cell clips what it holds, so graphs with particles or wide backdrops stay inside it.
class ClippedCell : public Node {
public:
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity,
               Color3B parentColor) override {
        renderer.pushClip(parentToWorld * nodeToParentTransform(), {0, 0, kCell, kCell});
        Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
        renderer.popClip();
    }
};

Ref<Texture> checkerboard() {
    const int side = static_cast<int>(kCell * kPixelsPerPoint), square = 16;
    std::vector<uint8_t> px(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t v = ((x / square + y / square) % 2) ? 150 : 112;
            uint8_t* p = &px[(static_cast<std::size_t>(y) * side + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return Texture::fromPixels(px.data(), side, side, kPixelsPerPoint);
}

// A label no wider than `width`: long names shrink rather than run into the next cell.
Ref<LabelTTF> label(const std::string& text, float size, Color3B colour, float width) {
    auto l = LabelTTF::create(text, LabelTTF::defaultFontPath(), size);
    l->setColor(colour);
    const float w = l->getContentSize().width;
    if (w > width) l->setScale(width / w);
    return l;
}

// Bounds of everything visible below `node`, in the space of `space`.
void unite(const Node& node, const AffineTransform& toSpace, Rect& bounds, bool& any) {
    if (!node.isVisible()) return;
    const AffineTransform t = toSpace * node.nodeToParentTransform();
    const Size size = node.getContentSize();
    if (size.width > 0 && size.height > 0) {
        const Rect r = t.apply(Rect{0, 0, size.width, size.height});
        if (!any) {
            bounds = r;
            any = true;
        } else {
            const float x0 = std::min(bounds.origin.x, r.origin.x);
            const float y0 = std::min(bounds.origin.y, r.origin.y);
            const float x1 =
                std::max(bounds.origin.x + bounds.size.width, r.origin.x + r.size.width);
            const float y1 =
                std::max(bounds.origin.y + bounds.size.height, r.origin.y + r.size.height);
            bounds = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    for (const Ref<Node>& child : node.getChildren()) unite(*child, t, bounds, any);
}

// Scales and centres `holder` (whose child is the content) into the cell.
void fit(Node& holder, const Rect& bounds) {
    const float margin = 4;
    float s = 1;
    if (bounds.size.width > 0) s = std::min(s, (kCell - margin) / bounds.size.width);
    if (bounds.size.height > 0) s = std::min(s, (kCell - margin) / bounds.size.height);
    const Vec2 centre{bounds.origin.x + bounds.size.width / 2,
                      bounds.origin.y + bounds.size.height / 2};
    holder.setScale(s);
    holder.setPosition({kCell / 2 - s * centre.x, kCell / 2 - s * centre.y});
}

struct Cell {
    Item item;
    Ref<Node> holder;     // fitted after the graphs have run
    Ref<Node> content;    // the sprite or the graph's root
    Ref<Node> frame;      // the whole cell, label included
    std::string caption;  // second label line
    std::vector<std::string> problems;
};

std::vector<std::string>* g_problems = nullptr;  // where log lines of the current load go

void useSearchPaths(FileUtils& files, const std::string& folder) {
    std::vector<std::string> paths = {folder};
    if (folder != "publish") paths.push_back("publish");
    files.setSearchPaths(paths);
}

Cell makeCell(const Item& item, FileUtils& files, const Ref<Texture>& board) {
    Cell cell;
    cell.item = item;
    useSearchPaths(files, item.folder);
    std::vector<std::string> problems;
    g_problems = &problems;
    if (item.graph) {
        cell.content = loadNodeGraph(item.name);
        AnimationManager* anim = animationManagerOf(cell.content.get());
        const std::string autoplay = anim ? anim->getAutoPlaySequenceName() : std::string();
        cell.caption = autoplay.empty() ? "no autoplay" : "plays \"" + autoplay + "\"";
    } else {
        auto sprite = Sprite::create(item.name);
        if (Texture* t = sprite->getTexture(); t && !t->isPlaceholder()) {
            cell.caption =
                std::to_string(t->pixelWidth()) + " x " + std::to_string(t->pixelHeight()) + " px";
        }
        cell.content = sprite;
    }
    g_problems = nullptr;
    cell.problems = problems;
    if (!problems.empty()) cell.caption = "PROBLEM: see the log";

    cell.frame = Node::create();
    auto background = Sprite::createWithTexture(board);
    background->setAnchorPoint({0, 0});
    background->setPosition({0, kLabelHeight});
    if (!problems.empty()) background->setColor({255, 110, 110});
    cell.frame->addChild(background);
    auto clip = Node::make<ClippedCell>();
    clip->setPosition({0, kLabelHeight});
    cell.frame->addChild(clip, 1);
    cell.holder = Node::create();
    cell.holder->addChild(cell.content);
    clip->addChild(cell.holder);

    auto name = label(item.name, kSmallFont, kTextColour, kCell);
    name->setPosition({kCell / 2, kLabelHeight - 5});
    cell.frame->addChild(name, 2);
    auto caption = label(cell.caption, kSmallFont * 0.85f,
                         problems.empty() ? Color3B{170, 175, 185} : kErrorColour, kCell);
    caption->setPosition({kCell / 2, 5});
    cell.frame->addChild(caption, 2);
    return cell;
}

int run(const std::string& out, const std::string& contentDir) {
    const std::vector<Section> sections = findContent(contentDir);
    std::size_t count = 0;
    for (const Section& s : sections) count += s.items.size();
    if (count == 0) {
        std::fprintf(stderr, "contact_sheet: no pictures or node graphs in %s\n",
                     contentDir.c_str());
        return 2;
    }

    // Wider sheets when the content grows, so the height stays within texture limits.
    const float pitchX = kCell + kGap, pitchY = kCell + kLabelHeight + kGap;
    int columns = kMinColumns;
    float height = 0;
    for (;; ++columns) {
        height = 2 * kMargin;
        for (const Section& s : sections) {
            const auto rows = (s.items.size() + columns - 1) / static_cast<std::size_t>(columns);
            height += kHeaderHeight + static_cast<float>(rows) * pitchY;
        }
        if (height * kPixelsPerPoint <= kMaxSheetPixels || columns >= 64) break;
    }
    const float width = 2 * kMargin + columns * pitchX - kGap;
    const Size pixels{std::ceil(width * kPixelsPerPoint), std::ceil(height * kPixelsPerPoint)};

    auto renderer = Renderer::createOffscreen(pixels);
    if (!renderer) {
        std::fprintf(stderr, "contact_sheet: no offscreen renderer\n");
        return 2;
    }
    Director& director = Director::getInstance();
    director.setFrameSize(renderer->pixelSize());
    director.setDesignResolutionSize(
        {pixels.width / kPixelsPerPoint, pixels.height / kPixelsPerPoint});
    director.setContentScaleFactor(kPixelsPerPoint);
    director.setRenderer(renderer.get());
    director.device().seed = 1;
    ParticleSystem::setSeed(1);
    FileUtils& files = director.files();
    files.setDefaultRoot(contentDir);
    files.setSearchResolutionsOrder({kResolutionFolder});

    auto scene = Scene::create();
    auto sheet = ColorLayer::create(kSheetColour, width, height);
    scene->addChild(sheet, -1);
    const Ref<Texture> board = checkerboard();
    std::vector<Cell> cells;
    float top = height - kMargin;
    for (const Section& section : sections) {
        auto header = LabelTTF::create(section.title, LabelTTF::defaultFontPath(), kHeaderFont);
        header->setColor(kTextColour);
        header->setAnchorPoint({0, 0.5f});
        header->setPosition({kMargin, top - kHeaderHeight / 2});
        scene->addChild(header);
        top -= kHeaderHeight;
        for (std::size_t i = 0; i < section.items.size(); ++i) {
            const auto col = static_cast<float>(i % static_cast<std::size_t>(columns));
            const auto row = static_cast<float>(i / static_cast<std::size_t>(columns));
            Cell cell = makeCell(section.items[i], files, board);
            cell.frame->setPosition({kMargin + col * pitchX, top - (row + 1) * pitchY + kGap});
            scene->addChild(cell.frame);
            cells.push_back(std::move(cell));
        }
        const auto rows = (section.items.size() + columns - 1) / static_cast<std::size_t>(columns);
        top -= static_cast<float>(rows) * pitchY;
    }

    director.runWithScene(scene);
    for (int i = 0; i < std::lround(kGraphSeconds / kFrame); ++i) director.mainLoop(kFrame);
    for (Cell& cell : cells) {
        Rect bounds;
        bool any = false;
        unite(*cell.content, AffineTransform::identity(), bounds, any);
        if (any) fit(*cell.holder, bounds);
    }

    renderer->beginFrame(kSheetColour);
    director.drawScene(*renderer);
    renderer->endFrame();
    const bool written = renderer->savePng(out);

    int problems = 0;
    for (const Cell& cell : cells) problems += cell.problems.empty() ? 0 : 1;
    std::printf("contact_sheet: %zu files, %d x %d pixels (%s) -> %s\n", cells.size(),
                static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                renderer->rendererName().c_str(), out.c_str());
    cells.clear();
    scene.reset();
    sheet.reset();
    Director::resetInstance();
    renderer.reset();
    if (!written) return 2;
    if (problems > 0) {
        std::fprintf(stderr, "contact_sheet: %d files logged problems (marked in the sheet)\n",
                     problems);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: contact_sheet OUT.png [CONTENT_DIR]\n");
        return 64;
    }
    const std::string contentDir = argc == 3 ? argv[2] : BK_CONTENT_DIR;
    if (!fs::is_directory(contentDir)) {
        std::fprintf(stderr, "contact_sheet: %s is not a folder\n", contentDir.c_str());
        return 64;
    }
    setLogSink([](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        if (g_problems) g_problems->push_back(line);
    });
    const int status = run(argv[1], contentDir);
    setLogSink({});
    return status;
}
