#pragma once
#include <string>

namespace drovaly {

// The open-file dialog of the excluded-program list.
class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    enum class Result { Chosen, Cancelled, NotStorable };
    // Runs the dialog with the filter ("description|pattern"). Chosen: path
    // holds the full path as code page 932, at most 259 bytes. NotStorable:
    // the chosen path has characters code page 932 cannot hold, or is longer.
    virtual Result Execute(const std::string& filter, std::string& path) = 0;
};

}  // namespace drovaly
