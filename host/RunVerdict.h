#pragma once
// The verdict on one run record file, as `brakkel --verify` and the page build's verifier give
// it: the record read strictly and replayed, then one line with the score and end step the game
// came to. 0 when they are the record's claim, 1 when not (the line on `out`), 2 for a record
// that is not replayed (damaged, too large, past two hours of play, of another build; the line,
// after `who`, on `err`).
//
//   return verdictOnRecord(path, replaySetup, stdout, stderr, "brakkel: --verify");
#include <cstdio>
#include <string>

#include "RunReplay.h"

namespace bk::host {

inline constexpr int kVerdictMatches = 0;
inline constexpr int kVerdictDiffers = 1;
inline constexpr int kVerdictRefused = 2;

int verdictOnRecord(const std::string& path, const ReplaySetup& setup, FILE* out, FILE* err,
                    const char* who);

}  // namespace bk::host
