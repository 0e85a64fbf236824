#pragma once
// Files a store keeps in a folder under numbered names, PREFIX-NNNNNN.SUFFIX (six digits or
// more, counting up), so that the folder's sorted names are the order they were kept in.
#include <string>

namespace bk::host {

struct NumberedNames {
    const char* prefix;  // "run"
    const char* suffix;  // ".txt"

    std::string nameOf(long number) const;
    // The number of a name of this kind, or -1 for any other name.
    long numberOf(const std::string& name) const;
};

}  // namespace bk::host
