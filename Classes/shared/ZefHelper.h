#pragma once
// ZefHelper: the game's one helper object. Translated texts from "Strings.plist", Chinese
// variants of picture names, the ship catalogue, and static node and geometry utilities.
#include <string>
#include <vector>

#include "ShipInfo.h"
#include "bk/Node.h"
#include "bk/Value.h"

class ZefHelper : public bk::Node {
public:
    static constexpr int kShipCount = 10;

    static ZefHelper* getInstance();
    // Drops the instance so the next getInstance() reads the strings again (tests only: the
    // game keeps one instance for the life of the process).
    static void destroyInstance();

    std::string localizedString(const std::string& key) const;
    std::vector<ShipInfo> getAllShipInfos() const { return shipInfos; }
    static std::string convertToLocalFile(const std::string& fileName);

    // --- node and geometry utilities ---
    static float PointToDegreeA(bk::Vec2 v);
    static float angleWithStartAndDestinationPoints(bk::Vec2 start, bk::Vec2 destination);
    static void fadeOutAllChild(bk::Node* node, float duration, float delay);
    static void tintAllChildWithTagToColor(bk::Node* node, int tag, float duration,
                                           bk::Color3B color);
    static void markAllChildToTag(bk::Node* node, int tag);
    static void stopAllChildActions(bk::Node* node);
    static void scaleToSize(bk::Node* node, bk::Size size);

    static bool isChineseDevice();

    ZefHelper() = default;

private:
    bool init();
    void buildShipCatalogue();

    bk::ValueMap translations;
    std::vector<ShipInfo> shipInfos;
};
