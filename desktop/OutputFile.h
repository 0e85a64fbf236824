#pragma once
// The files the command line names: outputs are opened without ever blocking and never over the
// data folder's own files, and a touch script is read only from a regular file of sane size.
//
//   std::string why;
//   FILE* log = bk::host::openOutput("run.log", bk::host::OutputMode::Replace, why);
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace bk::host {

// The files the host and the game keep in the data folder (the settings, their temporary file,
// the lock, the window's place, the shared picture, the store links): no output may name one.
std::vector<std::string> dataFolderFileNames();

// The data folder's file that `path` names (by any spelling or link), or nothing.
std::optional<std::string> dataFileNamedBy(const std::string& path, const std::string& dataDir);

enum class OutputMode { Replace, Append };

// Opens `path` for writing: a regular file, a new one, or a character device (/dev/null).
// Anything else (a FIFO, a socket, a folder) is refused, and the open itself never waits (a FIFO
// without a reader would block it for ever). Null on failure, with `why` set.
FILE* openOutput(const std::string& path, OutputMode mode, std::string& why);

// Why `path` cannot be an output that is written whole and moved into place ("" when it can):
// it must be a regular file or a new name.
std::string whyNotAPlainFile(const std::string& path);

// The whole of a regular file of at most `maxBytes`; nothing, with `why` set, for anything else.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& why);

}  // namespace bk::host
