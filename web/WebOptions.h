#pragma once
// What the page asks of the game: the first scene from its address (`?scene=pellix`) and the
// language from its address (`?lang=zh-Hant`) or else the browser's. Pure, so the native tests
// cover it.
//
//   bk::web::WebOptions o = bk::web::webOptionsFrom("?scene=pellix", "en-GB", isSceneRegistered);
#include <functional>
#include <string>
#include <vector>

namespace bk::web {

struct WebOptions {
    std::string scene = "main";
    std::string language = "en";        // en, zh-Hans or zh-Hant
    bool colourMarks = false;           // ?marks=1: the one-dot scene's colour marks; not stored
    std::vector<std::string> problems;  // one log line each: what in the address was ignored
};

// `query` is location.search, with or without its '?'. `browserLanguage` is
// navigator.language ("zh-CN", "en-US", ...). `sceneExists` says whether a name can start.
WebOptions webOptionsFrom(const std::string& query, const std::string& browserLanguage,
                          const std::function<bool(const std::string&)>& sceneExists);

// A query value with its %XX escapes and '+' decoded; a broken escape stays as it is.
std::string decodeQueryValue(const std::string& text);

}  // namespace bk::web
