#pragma once
// OutlinedLabel: a TrueType label drawn over a soft dark outline and a drop shadow, so white or
// yellow text reads over the bright sun, the white clouds and the night sky alike. Its size and
// place are those of the plain label; only the drawing adds the rim.
#include <string>

#include "bk/Label.h"

class OutlinedLabel : public bk::LabelTTF {
public:
    static bk::Ref<OutlinedLabel> create(const std::string& text, const std::string& fontFile,
                                         float fontSize,
                                         bk::TextHAlignment hAlign = bk::TextHAlignment::Center);
    OutlinedLabel() = default;

    void setOutlineColor(bk::Color3B color) { outline_ = color; }
    bk::Color3B getOutlineColor() const { return outline_; }

    void draw(bk::Renderer& renderer, const bk::AffineTransform& nodeToWorld, uint8_t opacity,
              bk::Color3B color) override;

private:
    bk::Color3B outline_{22, 44, 92};  // the deep blue of the night sky
};
