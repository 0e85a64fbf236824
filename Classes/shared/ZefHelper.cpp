/*
 * Loads the translation table once, on the first getInstance(), and builds the ship catalogue from
 * it, so ship names are already translated when handed out. Lookups fall back to the key itself,
 * which makes a missing file or entry show the untranslated text. The static utilities need no
 * instance; those for whole node trees visit a node first, then its children, and accept null.
 */
#include "ZefHelper.h"

#include <cmath>

#include "GameFonts.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Maths.h"
#include "bk/Plist.h"

namespace {
ZefHelper* s_instance = nullptr;
bk::Ref<ZefHelper> s_keepAlive;  // never released while the game runs

// Passed as the tag to tintAllChildWithTagToColor(), it matches whatever tag a node has.
constexpr int kAnyTag = -100;
constexpr int kUntagged = -1;

struct ShipConstants {
    const char* name;
    const char* file;
    float speedFactor;
    int hp;
    float price;
};
// A row's position is the ship index that saved settings hold: row 2 is owned under "sU:2". Moving
// rows would change which ships players own. kShipCount has to match the number of rows, since a
// larger count leaves rows with null names.
const ShipConstants kCatalogue[ZefHelper::kShipCount] = {
    {"Rivov'u Doriz", "bk_ship.ccbi", 1.0f, 1, 0},
    {"Fancy", "bk_ship_00_01.ccbi", 1.1f, 1, 250},
    {"Royal Fortune", "bk_ship_01.ccbi", 1.2f, 2, 900},
    {"Delivery", "bk_ship_01_01.ccbi", 1.4f, 1, 2000},
    {"Adventure Galley", "bk_ship_02.ccbi", 1.3f, 2, 4000},
    {"Bloody Storm", "bk_ship_02_01.ccbi", 1.3f, 3, 8000},
    {"Whydah Gally", "bk_ship_03.ccbi", 1.5f, 3, 16000},
    {"The Black Falcon", "bk_ship_03_01.ccbi", 1.7f, 2, 25000},
    {"Queen Anne's Revenge(Duck)", "bk_ship_04.ccbi", 1.8f, 3, 35000},
    {"Super Duck!", "bk_ship_04_01.ccbi", 2.0f, 5, 45000},
};
}  // namespace

ZefHelper* ZefHelper::getInstance() {
    if (!s_instance) {
        // Store the pointer first: initialisation calls back into getInstance().
        s_keepAlive = std::make_shared<ZefHelper>();
        s_instance = s_keepAlive.get();
        s_instance->init();
    }
    return s_instance;
}

// Pointers from earlier getInstance() calls may dangle after this.
void ZefHelper::destroyInstance() {
    s_instance = nullptr;
    s_keepAlive.reset();
}

bool ZefHelper::isChineseDevice() {
    return game::isChineseLanguage(bk::Director::getInstance().device().language);
}

bool ZefHelper::init() {
    const bk::Value strings =
        bk::readPlistFile(bk::Director::getInstance().files(), "Strings.plist");
    translations.clear();
    const bk::Value& list = strings["translations"];
    // Without a list the table stays empty and each text reads as its key.
    if (list.type() == bk::Value::Type::Array) {
        const bool chinese = isChineseDevice();
        // Traditional Chinese reads its own column; a table without it still reads as Chinese.
        const bool traditional =
            game::isTraditionalChinese(bk::Director::getInstance().device().language);
        for (const bk::Value& element : list.asArray()) {
            const bk::Value& keyValue = element["key"];
            if (keyValue.type() != bk::Value::Type::Text) {
                bk::log("Strings.plist: an element without a \"key\" text is skipped");
                continue;
            }
            const std::string key = keyValue.asString();
            std::string text = key;
            if (chinese) {
                const bk::Value& texts = element["translations"];
                std::string zh = traditional ? texts["zh-Hant"].asString() : std::string();
                if (zh.empty()) zh = texts["zh-Hans"].asString();
                // With no Chinese text in either column the key stands, as it does on a device in
                // another language.
                if (!zh.empty()) text = zh;
            }
            translations[key] = text;  // a later element wins
        }
    }
    buildShipCatalogue();
    return true;
}

// Has to follow the loading of translations, because each name is looked up here and then kept.
// The lookup goes through getInstance(), which would recurse without end if s_instance were not
// yet set.
void ZefHelper::buildShipCatalogue() {
    std::vector<ShipInfo> ships;
    for (const ShipConstants& c : kCatalogue) {
        ships.push_back(
            {c.speedFactor, c.hp, getInstance()->localizedString(c.name), c.price, c.file});
    }
    shipInfos = std::move(ships);
}

std::string ZefHelper::localizedString(const std::string& key) const {
    auto it = translations.find(key);
    if (it == translations.end()) return key;
    std::string text = it->second.asString();
    return text.empty() ? key : text;
}

std::string ZefHelper::convertToLocalFile(const std::string& fileName) {
    if (!isChineseDevice()) return fileName;
    // Splits at the first dot: "a.b.png" becomes "a_cn.b.png".
    const std::size_t dot = fileName.find('.');
    if (dot == std::string::npos) return fileName + "_cn";
    return fileName.substr(0, dot) + "_cn" + fileName.substr(dot);
}

// --- utilities -----------------------------------------------------------------------------------

float ZefHelper::PointToDegreeA(bk::Vec2 v) {
    const float radians = bk::maths::atan2(v.y, v.x);
    return static_cast<float>(static_cast<double>(radians) * 180.0 / M_PI);
}

float ZefHelper::angleWithStartAndDestinationPoints(bk::Vec2 start, bk::Vec2 destination) {
    const float a = PointToDegreeA(destination - start);
    // Turns an angle counted anticlockwise from the right into one counted clockwise from straight
    // up: up (90) gives 0, right (0) gives 90, down (-90) gives 180 and left (180) gives -90.
    return -(a - 90.0f);
}

// Each node gets its own fade with the same delay, so the whole tree fades in step. The nodes stay
// attached at opacity 0.
void ZefHelper::fadeOutAllChild(bk::Node* node, float duration, float delay) {
    if (!node) return;
    node->runAction(
        bk::Sequence::create({bk::DelayTime::create(delay), bk::FadeTo::create(duration, 0)}));
    for (const auto& child : node->getChildren()) fadeOutAllChild(child.get(), duration, delay);
}

void ZefHelper::tintAllChildWithTagToColor(bk::Node* node, int tag, float duration,
                                           bk::Color3B color) {
    if (!node) return;
    // A node with another tag ends the walk for its whole branch, so matching nodes beneath it are
    // not tinted either.
    if (node->getTag() != tag && tag != kAnyTag) return;
    node->runAction(bk::TintTo::create(duration, color.r, color.g, color.b));
    for (const auto& child : node->getChildren())
        tintAllChildWithTagToColor(child.get(), tag, duration, color);
}

void ZefHelper::markAllChildToTag(bk::Node* node, int tag) {
    if (!node) return;
    // Tags already given are kept, so a second call with a different tag changes nothing marked
    // before; the walk still goes on below such nodes.
    if (node->getTag() == kUntagged) node->setTag(tag);
    for (const auto& child : node->getChildren()) markAllChildToTag(child.get(), tag);
}

void ZefHelper::stopAllChildActions(bk::Node* node) {
    if (!node) return;
    node->stopAllActions();
    for (const auto& child : node->getChildren()) stopAllChildActions(child.get());
}

void ZefHelper::scaleToSize(bk::Node* node, bk::Size size) {
    if (!node) return;
    const bk::Size content = node->getContentSize();
    // Guards the divisions below. The two scales are independent, so proportions can change: 100 x
    // 50 fitted to 200 x 200 is scaled by 2 across and 4 up.
    if (content.width == 0 || content.height == 0) {
        bk::log("no size");
        return;
    }
    node->setScaleX(size.width / content.width);
    node->setScaleY(size.height / content.height);
}
