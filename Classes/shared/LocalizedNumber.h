#pragma once
// Texts with one number in them ("BEST %d", the share text), translated and filled in without
// handing a translation to printf as a format: a damaged or hand-edited strings file whose text
// has a missing, extra or different conversion would make printf read arguments never passed.
// A translation is used only when its conversions are exactly those of its key; otherwise the
// key itself is, and the fault is logged once per key.
#include <string>
#include <vector>

namespace game {

// The printf conversions of `text` in order ("%d", "%5.2f", "%s", ...); "%%" is none.
std::vector<std::string> printfConversions(const std::string& text);
// `pattern` with its one "%d" replaced by `number` and each "%%" by "%". Only for a pattern
// whose conversions are exactly {"%d"}; any other is returned as it is.
std::string withNumber(const std::string& pattern, int number);
// localizedString(key), filled in with `number`; `key` has exactly one "%d".
std::string localizedNumber(const std::string& key, int number);

}  // namespace game
