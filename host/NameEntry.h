#pragma once
// The player's name as it is typed: the rules the score service holds names to, checked here
// first for a quick message (the service's answer is what counts), and the field's text as the
// window's text input changes it (typed text, the input method's unfinished composition,
// Backspace, Enter, Escape).
//
//   NameField field;
//   switch (field.handle(event)) { case NameField::Step::Submit: ... field.text() ... }
#include <SDL.h>

#include <cstddef>
#include <string>

#include "NameRules.h"

namespace bk::host {

enum class NameProblem {
    None,
    Empty,       // nothing typed
    TooLong,     // past kMaxNameCodePoints
    NotAllowed,  // a control or format character, punctuation, broken UTF-8
    NoLetter,    // only spaces (and marks)
};

// Whether the service would take `name` (UTF-8): 1 to 16 code points of letters, digits and
// spaces of any script, combining marks right after a letter or digit, at least one letter or
// digit, no control or invisible format characters.
NameProblem nameProblem(const std::string& name);
// The English line the board shows for a problem (the strings table has the others).
const char* nameProblemText(NameProblem problem);

class NameField {
public:
    enum class Step { None, Changed, Submit, Cancel };

    // A text input event or a key of the window, while the field has the keyboard. Every
    // keyboard event is the field's (None for one that changes nothing); other events are not.
    Step handle(const SDL_Event& event);
    bool takes(const SDL_Event& event) const;

    // The page's text box says what it holds now: the whole text.
    void replace(const std::string& text);
    void typed(const std::string& text);
    void backspace();  // the last code point

    const std::string& text() const { return text_; }
    // The input method's text not yet committed (shown after the text, not part of it).
    const std::string& composing() const { return composing_; }
    void clear();

private:
    std::string text_;
    std::string composing_;
};

// `text` cut to its first `points` code points.
std::string firstCodePoints(const std::string& text, std::size_t points);
std::size_t codePointCount(const std::string& text);

}  // namespace bk::host
