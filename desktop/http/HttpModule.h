#pragma once
// What the host looks up in brakkel-http.so: a new transport, which the caller owns.
#include "ScoreTransport.h"

namespace bk::host {
constexpr const char* kHttpModuleFile = "brakkel-http.so";
constexpr const char* kHttpModuleEntry = "brakkel_http_transport";
}  // namespace bk::host

extern "C" bk::host::ScoreTransport* brakkel_http_transport();
