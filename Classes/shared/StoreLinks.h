#pragma once
// The app's pages in the two stores, as the share text carries them. The strings file defines
// the same links (art/strings/strings.tsv, ANDROID_LINK and IOS_LINK) for the translated share
// texts, whose keys contain them; a test keeps the two in step.
namespace game::store {

inline constexpr const char* kAndroidLink = "https://zefgames.example/brakkel/android";
inline constexpr const char* kIosLink = "https://zefgames.example/brakkel/ios";

}  // namespace game::store
