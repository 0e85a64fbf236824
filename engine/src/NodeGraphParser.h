#pragma once
// Reads a node graph's JSON text into its checked description. A referenced file is read and
// checked too; a fault anywhere gives no description and one line saying where and what.
#include <memory>
#include <string>

#include "NodeGraphDescription.h"

namespace bk {
class FileUtils;
}

namespace bk::nodegraph {

struct Described {
    std::shared_ptr<const GraphDesc> graph;  // null when the text has a fault
    std::string error;
};

// `key` identifies the text for the check against files referring to themselves (a file's
// resolved path).
Described describe(const FileUtils& files, const std::string& source, const std::string& name,
                   const std::string& key);

}  // namespace bk::nodegraph
