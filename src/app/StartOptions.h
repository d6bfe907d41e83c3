#pragma once
#include <string>
#include <vector>

namespace drovaly {

// What the command line asks of a start, read once at the program's entry.
struct StartOptions {
    // "-autorun" (the start at logon): the main window stays in the tray and
    // the journal begins anew.
    bool autorun = false;
};

// The arguments as the platform splits them (index 0 is the program); an
// argument the program does not know has no meaning.
StartOptions ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace drovaly
