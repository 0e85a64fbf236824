/*
 * Remembers the Application constructed last, without owning it, and forgets it when that one is
 * destroyed.
 */
#include "bk/Application.h"

namespace bk {

namespace {
Application* g_application = nullptr;
}

Application::Application() {
    g_application = this;
}

Application::~Application() {
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() {
    return g_application;
}

}  // namespace bk
