// A label's text from anywhere (a player's name, a service's reply): whatever the bytes, in the
// game's cut-down fonts with the system's faces for what they lack, the label is laid out inside
// its box or its width limit and its texture is the size it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bk/Label.h"
#include "bk/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        bk::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size < 2) return 0;
    static const std::string fonts[] = {std::string(BK_CONTENT_DIR) + "/publish/ws.ttf",
                                        std::string(BK_CONTENT_DIR) + "/publish/yh.ttf"};
    const std::string& font = fonts[data[0] & 1];
    const float box = static_cast<float>(data[0] >> 1);      // 0: no box
    const float limit = static_cast<float>(data[1] & 0x7F);  // 0: no limit
    const auto align = data[1] >> 7 ? bk::TextHAlignment::Right : bk::TextHAlignment::Left;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    auto label = bk::LabelTTF::create(text, font, 14, {box, 0}, align);
    label->setMaxWidth(limit);
    const bk::Texture* t = label->getTexture();
    if (t &&
        (t->pixelWidth() < 1 || t->pixelHeight() < 1 ||
         t->pixels().size() != static_cast<std::size_t>(t->pixelWidth()) * t->pixelHeight() * 4))
        std::abort();
    if (box > 0 && label->getContentSize().width != box) std::abort();
    return 0;
}
