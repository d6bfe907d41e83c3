#pragma once
#include <string>

namespace drovaly {

// The row texts of an excluded program: the file name after the last path
// delimiter ("\" or ":", single-byte characters only, code page 932), and the
// directory before it, which keeps a delimiter that ends a drive or a root.
struct PathParts {
    std::string fileName;
    std::string directory;
};
PathParts SplitPath(const std::string& path);

}  // namespace drovaly
