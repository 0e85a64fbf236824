// The node kinds of node graphs that draw, each made from its checked spec. The builder applies
// the common properties afterwards, so only what is particular to a kind is set here.
#include "NodeGraphSpec.h"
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

Ref<Node> makeSprite(const NodeSpec& spec) {
    if (spec.rect) return Sprite::create(spec.file, *spec.rect);
    return Sprite::create(spec.file);
}

Ref<Node> makeScale9(const NodeSpec& spec) {
    auto s = Scale9Sprite::create(spec.file);
    if (spec.insets) {
        s->setInsets(spec.insets->origin.x, spec.insets->origin.y, spec.insets->size.width,
                     spec.insets->size.height);
    }
    if (spec.preferredSize) s->setPreferredSize(*spec.preferredSize);
    return s;
}

Ref<Node> makeLabel(const NodeSpec& spec) {
    const Size box{spec.width, 0};
    if (spec.font.empty())
        return LabelSystem::create(spec.text, spec.fontSize, box, alignmentOf(spec.alignment));
    return LabelTTF::create(spec.text, spec.font, spec.fontSize, box, alignmentOf(spec.alignment));
}

// A graph places its menus like any node: at (0, 0) unless the file says otherwise.
Ref<Node> makeMenu(const NodeSpec&) {
    auto menu = Menu::create();
    menu->setPosition({0, 0});
    return menu;
}

// The code attaches the callback after loading, finding the item by its tag.
Ref<Node> makeMenuItem(const NodeSpec& spec) {
    auto item = MenuItemImage::create(spec.file, spec.selectedFile, spec.disabledFile, nullptr);
    item->setEnabled(spec.enabled);
    return item;
}

Ref<Node> makeButton(const NodeSpec& spec) {
    auto button = ControlButton::create(spec.file);
    if (spec.title) {
        if (spec.font.empty()) {
            button->setTitle(*spec.title, spec.fontSize);
        } else {
            button->setTitleLabel(LabelTTF::create(*spec.title, spec.font, spec.fontSize));
        }
        if (spec.titleColor && button->getTitleLabel())
            button->getTitleLabel()->setColor(*spec.titleColor);
    }
    if (spec.preferredSize) button->setPreferredSize(*spec.preferredSize);
    button->setEnabled(spec.enabled);
    return button;
}

// Children go into the container; the view starts scrolled to the top of its content.
Ref<Node> makeScrollView(const NodeSpec& spec, Node** childParent) {
    auto view = ScrollView::create(*spec.viewSize);
    if (spec.contentSize) view->setContainerSize(*spec.contentSize);
    view->setContentOffset({0, view->minContentOffsetY()});
    *childParent = view->getContainer();
    return view;
}

Ref<Node> makeParticles(const NodeSpec& spec) {
    return ParticleSystem::create(spec.file);
}

}  // namespace bk::nodegraph
