/*
 * Turns the fault that host::nameFault finds in a name into a short phrase, with the empty string
 * standing for a good name.
 */
#include "Names.h"

#include "NameRules.h"

namespace bk::scores {

// The host's rules, with the service's words for them.
std::string nameProblem(const std::string& name) {
    switch (host::nameFault(name)) {
        case host::NameFault::None:
            return {};
        case host::NameFault::NotUtf8:
            return "not valid UTF-8";
        case host::NameFault::Empty:
            return "empty";
        case host::NameFault::TooLong:
            return "longer than 16 characters";
        case host::NameFault::ControlCharacter:
            return "has a control character";
        case host::NameFault::NotAllowed:
            return "has a character that is not a letter, digit or space";
        case host::NameFault::NoLetterOrDigit:
            return "has no letter or digit";
        case host::NameFault::CannotCheck:
            return "names cannot be checked here (no C.UTF-8)";
    }
    // Reached when the value matches no case above. With no default label, a compiler can warn
    // when an enumerator is added without a phrase.
    return "cannot be checked";
}

}  // namespace bk::scores
