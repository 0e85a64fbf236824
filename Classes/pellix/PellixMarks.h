#pragma once
// PellixMarks: the colour marks of the one-dot scene. Over every dot of the live segments it
// draws a shape for what the dot is at that moment (red: a cross, green: a ring, blue and every
// dot the skill turned blue: a bar), so the kinds stay apart for players who cannot tell the
// colours. It only reads the scene: the dots, their tags, colours and actions stay as play made
// them, so hits, scores and timings are the same with and without marks.
#include <cstdint>
#include <vector>

#include "PellixNodes.h"
#include "bk/Node.h"
#include "bk/Sprite.h"

class PellixMain;

class PellixMarks : public bk::Node {
public:
    struct Mark {
        pellix::DotKind kind;  // Red, Blue or Green
        bk::Vec2 at;           // the dot's centre in this node's space
        uint8_t opacity;       // the dot's pictures' opacity, so marks fade out with them
    };

    // A child of `scene` (at kColourMarksZ): the scene outlives it.
    static bk::Ref<PellixMarks> create(const PellixMain& scene);
    explicit PellixMarks(const PellixMain& scene);

    // The marks the next frame draws, segment by segment, oldest first.
    std::vector<Mark> marks() const;
    // Gives the guide's sample dots (kGuideRedTag, ...) their marks, as children that fade with
    // the guide, so the player learns which shape means what.
    void markGuide(bk::Node* guide) const;
    // The picture of a kind's mark (null for Collected).
    bk::Sprite* pictureOf(pellix::DotKind kind) const;

    void draw(bk::Renderer& renderer, const bk::AffineTransform& nodeToWorld, uint8_t opacity,
              bk::Color3B color) override;

private:
    const PellixMain& scene_;
    bk::Ref<bk::Sprite> cross_, ring_, bar_;  // drawn in place, never added to the tree
};
