#pragma once
// The identity of this build's play: a SHA-256 (64 lower-case hex digits) over the files that
// decide it (engine/, host/, Classes/, content/), made by the build (tools/build-identity.cmake).
// Two builds of one checkout, native or the page, have the same identity; a run record names
// the identity it was played on, and only a build of that identity replays it.
namespace bk::host {

const char* buildIdentity();

}  // namespace bk::host
