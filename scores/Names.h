#pragma once
// Players' display names: 1 to 16 code points of letters, digits and spaces of any script.
#include <string>

#include "NameRules.h"

namespace bk::scores {

using host::kMaxNameCodePoints;

// Empty when `name` (UTF-8) is a good display name, else why not.
std::string nameProblem(const std::string& name);

}  // namespace bk::scores
