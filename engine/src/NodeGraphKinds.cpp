// The node kinds of node graphs that draw, each made from its checked desc. The builder applies
// the common properties afterwards, so only what is particular to a kind is set here.
#include "NodeGraphDescription.h"
#include "bk/ControlButton.h"
#include "bk/Label.h"
#include "bk/Menu.h"
#include "bk/ParticleSystem.h"
#include "bk/Scale9Sprite.h"
#include "bk/ScrollView.h"
#include "bk/Sprite.h"

namespace bk::nodegraph {

namespace {

TextHAlignment alignmentOf(int a) {
    return a == 0 ? TextHAlignment::Left : a == 2 ? TextHAlignment::Right : TextHAlignment::Center;
}

}  // namespace

Ref<Node> makeSprite(const NodeDesc& desc) {
    if (desc.rect) return Sprite::create(desc.file, *desc.rect);
    return Sprite::create(desc.file);
}

Ref<Node> makeScale9(const NodeDesc& desc) {
    auto s = Scale9Sprite::create(desc.file);
    if (desc.insets) {
        s->setInsets(desc.insets->origin.x, desc.insets->origin.y, desc.insets->size.width,
                     desc.insets->size.height);
    }
    if (desc.preferredSize) s->setPreferredSize(*desc.preferredSize);
    return s;
}

Ref<Node> makeLabel(const NodeDesc& desc) {
    const Size box{desc.width, 0};
    if (desc.font.empty())
        return LabelSystem::create(desc.text, desc.fontSize, box, alignmentOf(desc.alignment));
    return LabelTTF::create(desc.text, desc.font, desc.fontSize, box, alignmentOf(desc.alignment));
}

// A graph places its menus like any node: at (0, 0) unless the file says otherwise.
Ref<Node> makeMenu(const NodeDesc&) {
    auto menu = Menu::create();
    menu->setPosition({0, 0});
    return menu;
}

// The code attaches the callback after loading, finding the item by its tag.
Ref<Node> makeMenuItem(const NodeDesc& desc) {
    auto item = MenuItemImage::create(desc.file, desc.selectedFile, desc.disabledFile, nullptr);
    item->setEnabled(desc.enabled);
    return item;
}

Ref<Node> makeButton(const NodeDesc& desc) {
    auto button = ControlButton::create(desc.file);
    if (desc.title) {
        if (desc.font.empty()) {
            button->setTitle(*desc.title, desc.fontSize);
        } else {
            button->setTitleLabel(LabelTTF::create(*desc.title, desc.font, desc.fontSize));
        }
        if (desc.titleColor && button->getTitleLabel())
            button->getTitleLabel()->setColor(*desc.titleColor);
    }
    if (desc.preferredSize) button->setPreferredSize(*desc.preferredSize);
    button->setEnabled(desc.enabled);
    return button;
}

// Children go into the container; the view starts scrolled to the top of its content.
Ref<Node> makeScrollView(const NodeDesc& desc, Node** childParent) {
    auto view = ScrollView::create(*desc.viewSize);
    if (desc.contentSize) view->setContainerSize(*desc.contentSize);
    view->setContentOffset({0, view->minContentOffsetY()});
    *childParent = view->getContainer();
    return view;
}

Ref<Node> makeParticles(const NodeDesc& desc) {
    return ParticleSystem::create(desc.file);
}

}  // namespace bk::nodegraph
