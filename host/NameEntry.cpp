/*
 * Edits a typed name as UTF-8 bytes and turns the shared name rules' verdict into a message for
 * the player. Window events pass through handle(), which changes the text or the composition and
 * tells the caller what to do next. The field itself does not enforce the name rules: a caller
 * checks text() with nameProblem().
 */
#include "NameEntry.h"

namespace bk::host {

namespace {

// Longer than any name: a paste of a page of text is not kept whole.
constexpr std::size_t kMaxFieldBytes = 256;

// UTF-8 bytes after the first of a code point have the form 10xxxxxx.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

}  // namespace

NameProblem nameProblem(const std::string& name) {
    switch (nameFault(name)) {
        case NameFault::None:
        case NameFault::CannotCheck:  // the service's answer alone decides
            return NameProblem::None;
        case NameFault::Empty:
            return NameProblem::Empty;
        case NameFault::TooLong:
            return NameProblem::TooLong;
        case NameFault::NoLetterOrDigit:
            return NameProblem::NoLetter;
        case NameFault::NotUtf8:
        case NameFault::ControlCharacter:
        case NameFault::NotAllowed:
            return NameProblem::NotAllowed;
    }
    // Reached only by a value outside the enum.
    return NameProblem::NotAllowed;
}

const char* nameProblemText(NameProblem problem) {
    switch (problem) {
        case NameProblem::None:
            return "";
        case NameProblem::Empty:
            return "Type a name first";
        case NameProblem::TooLong:
            return "A name has at most 16 characters";
        case NameProblem::NotAllowed:
            return "Only letters, digits and spaces";
        case NameProblem::NoLetter:
            return "A name needs a letter or digit";
    }
    return "";
}

std::size_t codePointCount(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text)
        if (!isContinuation(c)) ++n;
    return n;
}

std::string firstCodePoints(const std::string& text, std::size_t points) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(text[i])) continue;
        // Compares the count before raising it, so the cut falls at the start of the first code
        // point too many. For "é1x" and 2 points it falls at byte 3, after the two bytes of "é"
        // and the "1".
        if (seen++ == points) return text.substr(0, i);
    }
    return text;
}

bool NameField::takes(const SDL_Event& event) const {
    switch (event.type) {
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

NameField::Step NameField::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_TEXTINPUT:
            // The commit ends the composition; left in place, it would be shown after the text and
            // keep blocking the keys below.
            composing_.clear();
            typed(event.text.text);
            return Step::Changed;
        case SDL_TEXTEDITING:
            // Each event replaces the whole composition, and an empty one ends it, giving the keys
            // back to the field.
            composing_ = event.edit.text;
            return Step::Changed;
        case SDL_KEYDOWN:
            // While the input method composes, its own keys edit the composition.
            if (!composing_.empty()) return Step::None;
            switch (event.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    backspace();
                    return Step::Changed;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    return Step::Submit;
                case SDLK_ESCAPE:
                    return Step::Cancel;
                default:
                    return Step::None;
            }
        default:
            return Step::None;
    }
}

void NameField::replace(const std::string& text) {
    composing_.clear();
    text_.clear();
    typed(text);
}

void NameField::typed(const std::string& text) {
    // All or nothing, so no code point is cut in half: 10 bytes onto 250 are dropped whole. After
    // replace() has cleared the field, an overlong text leaves it empty.
    if (text_.size() + text.size() > kMaxFieldBytes) return;
    text_ += text;
}

void NameField::backspace() {
    // Drops trailing bytes up to and including a lead byte. A separate combining accent is a code
    // point of its own, so it goes before its letter.
    while (!text_.empty()) {
        const char last = text_.back();
        text_.pop_back();
        if (!isContinuation(last)) break;
    }
}

void NameField::clear() {
    text_.clear();
    composing_.clear();
}

}  // namespace bk::host
