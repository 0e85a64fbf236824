/*
 * Turns each call into one named message, with any parameters as strings, and hands it to the
 * platform bridge, which is fetched from the director anew for every send.
 */
#include "PlatformMessages.h"

#include "bk/Director.h"

namespace messages {

namespace {
bk::PlatformBridge& bridge() {
    return bk::Director::getInstance().platform();
}
}  // namespace

void showFullScreenAds(std::optional<int> newBest) {
    bk::MessageParams params;
    // Tests whether a value is present, not whether it is nonzero, so a new best of 0 is still
    // sent, as "0".
    if (newBest) params["best"] = std::to_string(*newBest);
    bridge().send("showFullScreenAds", params);
}

void popShareText(const std::string& word) {
    bridge().send("popShare", {{"word", word}});
}

void popShareScreenshot(const std::string& path, int score) {
    bridge().send("popShare", {{"dir", path}, {"score", std::to_string(score)}});
}

void popRank() {
    bridge().send("popRank");
}
void popRate() {
    bridge().send("popRate");
}
void openFacebook() {
    bridge().send("openFacebook");
}
void moreApps() {
    bridge().send("moreApps");
}
void popWindow() {
    bridge().send("popWindow");
}

}  // namespace messages
