#pragma once
// The end screens' node: the scene's own "endNode.ccbi" (the device language's version), added
// where it waits, brought in to where it stays, and its buttons wired by tag.
//
//   Ref<Node> end = game::addEndNode(this, kEndLook);
//   ... labels ...
//   game::connectEndButtons(end.get(), {{kReplayTag, [this] { replay(); }}}, "pellix");
//   game::bringInEndNode(end.get(), kEndLook);
#include <functional>
#include <initializer_list>
#include <vector>

#include "bk/Node.h"

namespace game {

// One scene's numbers for how its end node comes on screen: from `start` it moves to `rest`
// (over `slide` seconds, easing out past it and back; at once when 0), waits `delay` seconds,
// then fades in over `fadeIn` seconds. With no fade-in it is seen all along.
struct EndNodeLook {
    int z;
    bk::Vec2 start;
    bk::Vec2 rest;
    float slide = 0;
    float delay = 0;
    float fadeIn = 0;
};

// Loads the end node and adds it to `scene` at `start`; one that fades in starts transparent,
// its children with it.
bk::Ref<bk::Node> addEndNode(bk::Node* scene, const EndNodeLook& look);
// Starts the entrance; `onShown` runs once it is over.
void bringInEndNode(bk::Node* end, const EndNodeLook& look, std::function<void()> onShown = {});

struct EndButton {
    int tag;
    std::function<void()> onTap;
};
// The leaderboard and rating buttons, the same on every end screen: "popRank", "popRate".
EndButton rankButton(int tag);
EndButton rateButton(int tag);
// Wires the children of `holder` with these tags, menu items or control buttons; a missing one
// is logged under `logName`.
void connectEndButtons(bk::Node* holder, const std::vector<EndButton>& buttons,
                       const char* logName);
// Hides the children of `holder` with these tags when the game runs on Android.
void hideOnAndroid(bk::Node* holder, std::initializer_list<int> tags);

}  // namespace game
