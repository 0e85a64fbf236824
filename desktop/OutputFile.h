#pragma once
// The files the command line names as outputs. Each output's folder is opened once, when the
// output is checked at the start, and the output is made, written and moved into place in that
// opened folder only: whatever its path names later (a folder swapped for a link to the data
// folder), what was checked is what is written. No output is a file of the data folder, by any
// spelling or link, and none is a symbolic link itself.
//
//   std::string why;
//   Output log = checkOutput("run.log", OutputKind::Stream, dataFolder);
//   FILE* file = log.ok() ? openOutput(log, OutputMode::Replace, why) : nullptr;
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bk/FolderFiles.h"

namespace bk::host {

// The files the host and the game keep in the data folder (the settings, their temporary file,
// the lock, the window's place and its temporary file, the shared picture and its partial file,
// the store links): no output may name one.
std::vector<std::string> dataFolderFileNames();

// Stream: opened at once and written as the run goes (--log, --record, --messages); a regular
// file, a new name or a character device (/dev/null). Whole: written at once later and moved
// into place (--shot); a regular file or a new name, in a folder that takes a new file.
enum class OutputKind { Stream, Whole };

// An output as checked: its folder, opened, and its name in it.
struct Output {
    std::string path;  // as given
    bk::Folder folder;
    std::string name;
    std::string dataFile;  // the data folder's file it names: it must not be written
    std::string why;       // why else it cannot be an output
    // The data folder's files as they were at the check, by device and inode: what is opened
    // later is compared with them.
    std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> dataFiles;

    bool ok() const { return folder.isOpen() && dataFile.empty() && why.empty(); }
};

// Checks `path` as an output of `kind`. `data` is the data folder, or an unopened folder when
// there is none yet. Nothing is made or changed (a probe file in a Whole output's folder is
// removed at once).
Output checkOutput(const std::string& path, OutputKind kind, const bk::Folder& data);

enum class OutputMode { Replace, Append };

// Opens a checked Stream output for writing, in its folder: never following a link, never
// waiting (a FIFO without a reader would block the open for ever), a regular file or a character
// device only. Null on failure, with `why` set.
FILE* openOutput(const Output& output, OutputMode mode, std::string& why);
// Checks and opens `path` with no data folder to keep out.
FILE* openOutput(const std::string& path, OutputMode mode, std::string& why);

// The one rule for paths the host writes: a path named on the command line that cannot be
// written stops the run before it starts. This says why a folder cannot be ("" when it can),
// creating nothing that stays: it must exist and take a new file (a probe file is made and
// removed). Outputs are checked by checkOutput.
std::string whyFolderUnwritable(const std::string& dir);

}  // namespace bk::host
