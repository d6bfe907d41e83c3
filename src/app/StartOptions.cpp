/*
 * Builds the start options by setting autorun when any argument exactly equals the autorun switch.
 */
#include "app/StartOptions.h"

#include "texts/Texts.h"

namespace drovaly {

StartOptions ParseCommandLine(const std::vector<std::string>& arguments) {
    StartOptions options;
    // Starts at index 1 to skip the program itself; repeated or unknown arguments change nothing.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == texts::kAutorunSwitch) options.autorun = true;
    }
    return options;
}

}  // namespace drovaly
