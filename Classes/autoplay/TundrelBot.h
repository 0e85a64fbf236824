#pragma once
// TundrelBot: plays the line-following scene. It keeps a finger on the pad under the middle of
// the river where the dot is: the river's middle is read from the path piece's own picture,
// row by row (once per picture, then kept). The scene has no end to reach; after a run that did
// end (the dot went off the path) the finger is lifted.
#include <string>
#include <unordered_map>
#include <vector>

#include "Autoplay.h"

namespace bk {
class Sprite;
}

namespace autoplay {

class TundrelBot : public SceneBot {
public:
    bool play(bk::Node& layer, Hand& hand) override;

private:
    // The river's middle in a piece at window height y, in window points; NaN when the piece
    // shows no river there.
    float riverMiddle(const bk::Sprite& piece, float y);
    const std::vector<float>& middles(const bk::Sprite& piece);

    // Per picture: the river's middle in each pixel row, in points from the picture's left.
    std::unordered_map<std::string, std::vector<float>> middlesByPicture_;
};

}  // namespace autoplay
