// Building the shipyard: the layout hung from the top of the screen, the list of cells, and the
// way back to the main game.
#include "ZefShop.h"

#include "ShipyardRules.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "bk/Scale9Sprite.h"
#include "bk/Sprite.h"
#include "shared/GameFonts.h"
#include "shared/SceneByName.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace shipyard;

namespace {
// The label takes the place of a placeholder of the cell: its anchor, position and colour.
Ref<LabelTTF> labelInPlaceOf(const Node* placeholder, const std::string& text, float size) {
    // Without a placeholder the label is still made and keeps its own default anchor, position and
    // colour.
    auto label = LabelTTF::create(text, game::languageFont(), size);
    if (placeholder) {
        label->setAnchorPoint(placeholder->getAnchorPoint());
        label->setPosition(placeholder->getPosition());
        label->setColor(placeholder->getColor());
    }
    return label;
}
}  // namespace

Ref<ZefShop> ZefShop::create() {
    // A failed init gives a null Ref, and scene() then returns a scene without this layer.
    auto layer = std::make_shared<ZefShop>();
    if (!layer->init()) return nullptr;
    return layer;
}

Ref<Scene> ZefShop::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

Node* ZefShop::getCell(int index) const {
    // The sign is tested first, so the cast to an unsigned type only sees indexes from 0 up.
    if (index < 0 || static_cast<std::size_t>(index) >= shopCells.size()) return nullptr;
    return shopCells[static_cast<std::size_t>(index)];
}

bool ZefShop::init() {
    // The order matters: buildList counts the ships loaded here and reads the list handle that
    // buildLayout sets.
    ships = ZefHelper::getInstance()->getAllShipInfos();
    buildLayout();
    buildList();
    return true;
}

void ZefShop::buildLayout() {
    const float top = VisibleRect::top().y, right = VisibleRect::right().x;
    Ref<Node> root = loadNodeGraph("shop.ccbi", this);
    // The handle does not own the node; the local Ref keeps the root alive until addChild hands it
    // to this layer.
    layout = root;

    if (ZefHelper::isChineseDevice()) {
        if (Node* logo = root->getChildByTag(kTagLogo)) {
            auto chinese = Sprite::create("bk_shop_logo_cn.png");
            // The new logo copies the old one's position, so the old one may go only after that.
            chinese->setPosition(logo->getPosition());
            root->addChild(chinese);
            logo->removeFromParent();
        }
    }
    addChild(root, 2);
    // The 480-point layout hangs from the top of the screen.
    root->setPosition({0, top - kLayoutHeight});

    if (Node* background = root->getChildByTag(kTagBackground)) {
        ZefHelper::scaleToSize(background, {right, top});
        // The screen's centre is converted into the root's coordinates, which is right only once
        // the root has been placed above.
        background->setPosition(root->convertToNodeSpace(VisibleRect::center()));
    }
    Node* panel = root->getChildByTag(kTagPanel);
    if (panel) {
        panel->setScaleX(1);
        // A 568-point screen gives 568 / 480, about 1.18.
        panel->setScaleY(static_cast<float>(panelScaleY(top)));
    }
    if (auto* view = dynamic_cast<ScrollView*>(root->getChildByTag(kTagList))) {
        view->setViewSize({view->getViewSize().width, listViewHeight(top)});
        if (panel) {
            // The bounding box includes the scale, so the panel must be stretched before this. The
            // subtraction takes the panel's position as its upper edge.
            const float panelBottom = panel->getPositionY() - panel->getBoundingBox().size.height;
            view->setPosition({kListX, panelBottom + kListBottomGap});
        }
        // If the list is missing, the handle stays empty and buildList still makes the cells, but
        // attaches them to no view.
        list = Handle<ScrollView>(view);
    } else {
        bk::log("shop.ccbi: no list (a scroll view tagged %d)", kTagList);
    }

    moneyLabel = Handle<LabelTTF>(dynamic_cast<LabelTTF*>(root->getChildByTag(kTagMoney)));
    // Long balances shrink to stay in the pill, from the left edge the layout gives them.
    const Node* pill = root->getChildByTag(kTagMoneyBox);
    if (LabelTTF* label = moneyLabel.get(); label && pill) {
        // The left edge is worked out from the layout's own text, so this must come before
        // updateMyMoneyLabel changes the width. With x 200, anchor 0.5 and width 40 it is 180; a
        // pill ending at 260 then leaves 260 - 6 - 180 = 74 points.
        const float left =
            label->getPositionX() - label->getAnchorPoint().x * label->getContentSize().width;
        label->setMaxWidth(pill->getBoundingBox().maxX() - kMoneyMargin - left);
    }
    if (auto* back = dynamic_cast<ControlButton*>(root->getChildByTag(kTagBack)))
        back->addTouchUpInside([this](ControlButton* sender) { goBack(sender); });
    updateMyMoneyLabel();
}

void ZefShop::buildList() {
    // Set before the loop because makeCell places each cell by this count. Ten ships make a
    // container 700 points tall, with cell 0 at 630 and cell 9 at 0.
    cellCount = static_cast<int>(ships.size());
    ScrollView* view = list.get();
    const float width = view ? view->getViewSize().width : 0;
    auto container = Node::create();
    container->setContentSize({width, static_cast<float>(cellCount) * kCellHeight});
    for (int i = 0; i < cellCount; ++i) {
        Ref<Node> cell = makeCell(i);
        container->addChild(cell);
        // Cells are added in catalogue order, since a tapped cell's position in this list is used
        // as its ship's index.
        shopCells.pushBack(cell);
    }
    // Needs the filled list: it replaces the price texts set by makeCell according to ownership
    // and marks the equipped ship.
    updateSelectingIndexAndPurchasingStatus();
    if (view) {
        view->setContainer(container);
        // Scrolled to the first cells.
        view->setContentOffset({0, view->getViewSize().height - container->getContentSize().height},
                               false);
    }
}

Ref<Node> ZefShop::makeCell(int index) {
    const ShipInfo& ship = ships[static_cast<std::size_t>(index)];
    Ref<Node> cell = loadNodeGraph("shopCell.ccbi", this);
    Node* namePlace = cell->getChildByTag(kTagName);
    // Hidden rather than removed, because the name label below still copies its anchor, position
    // and colour.
    if (namePlace) namePlace->setVisible(false);
    cell->setPosition({0, cellY(cellCount, index)});

    auto* shipButton = dynamic_cast<ControlButton*>(cell->getChildByTag(kTagShip));
    if (shipButton) {
        const std::string image = shipImageName(index);
        shipButton->setBackgroundForState(Scale9Sprite::create(image), ControlState::Normal);
        shipButton->setBackgroundForState(Scale9Sprite::create(image), ControlState::Highlighted);
    }

    cell->addChild(labelInPlaceOf(namePlace, ship.name, nameFontSize(ship.name)));

    Node* pricePlace = cell->getChildByTag(kTagPrice);
    const int price = wholePrice(ship);
    const std::string priceText =
        price == 0 ? ZefHelper::getInstance()->localizedString("Purchased") : printed("%d", price);
    auto priceLabel = labelInPlaceOf(pricePlace, priceText, kPriceSize);
    cell->addChild(priceLabel);
    // The placeholder goes once the label has copied it. The label then takes over its tag, so
    // later updates looking up kTagPrice find the label and not the placeholder.
    if (pricePlace) pricePlace->removeFromParent();
    priceLabel->setTag(kTagPrice);

    // Both buttons share this handler, which finds the ship through the sender's parent, so they
    // must stay direct children of the cell.
    auto tapped = [this](ControlButton* sender) { shopItemSelectButtonTapped(sender); };
    if (auto* select = dynamic_cast<ControlButton*>(cell->getChildByTag(kTagSelect)))
        select->addTouchUpInside(tapped);
    if (shipButton) shipButton->addTouchUpInside(tapped);
    return cell;
}

void ZefShop::goBack(ControlButton*) {
    // If the main scene cannot be made, the shop stays on screen.
    if (Ref<Scene> main = game::sceneByName(game::kMainScene))
        Director::getInstance().replaceSceneWithFade(main, kFade);
}
