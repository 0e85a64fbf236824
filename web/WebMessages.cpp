/*
 * Logs a platform message, has answers_ act on it, then passes on the note, if there is one.
 */
#include "WebMessages.h"

#include <utility>

namespace bk::web {

WebMessages::WebMessages(FrameSource frame, bk::host::PlatformAnswers answers, ShowNote showNote)
    : MessageLog(std::move(frame)), answers_(std::move(answers)), showNote_(std::move(showNote)) {}

void WebMessages::deliver(const bk::PlatformMessage& message) {
    MessageLog::deliver(message);
    // An empty showNote_ drops the note, not the answer.
    if (const auto note = answers_.answer(message); note && showNote_) showNote_(*note);
}

}  // namespace bk::web
