#include "bk/Director.h"

namespace bk {

// Drawing comes with the renderer.
void Director::drawScene(Renderer&) {}

}  // namespace bk
