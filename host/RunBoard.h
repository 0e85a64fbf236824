#pragma once
// The board behind the game-over panel's Rank button while no score service is set: the best
// runs the player kept on this device for the running scene, ranked by score, the newest marked.
// It is a layer over the running scene, so the run's end and its panel are still there when it
// closes.
//
//   BoardSetup setup;
//   setup.title = "Brakkel";
//   setup.rows = boardRows(store.entries(), "main");
//   setup.close = [] { ... };
//   runningScene->addChild(makeRunBoard(std::move(setup)), kRunBoardZ, kRunBoardTag);
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RunStore.h"
#include "bk/Scene.h"

namespace bk::host {

struct BoardRow {
    int rank = 0;  // from 1
    std::int32_t score = 0;
    bool newest = false;  // the scene's latest kept run
};

// The `top` best kept runs of `scene`, highest score first; of equal scores the earlier kept.
std::vector<BoardRow> boardRows(const std::vector<RunStore::Entry>& entries,
                                const std::string& scene, std::size_t top = 10);

struct BoardSetup {
    std::string language = "en";
    std::function<std::string(const std::string&)> localize;
    std::string title;  // the scene's name as shown
    std::vector<BoardRow> rows;
    std::function<void()> close;  // the way back was tapped
};

// Over everything the scene has, the game's end panel included.
inline constexpr int kRunBoardZ = 10000;
inline constexpr int kRunBoardTag = 0x52424f44;
inline constexpr int kRunBoardBackTag = 1;  // a child of the board

bk::Ref<bk::Layer> makeRunBoard(BoardSetup setup);

}  // namespace bk::host
