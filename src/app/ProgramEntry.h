#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/StartOptions.h"

#include "platform/Application.h"
#include "platform/System.h"

namespace drovaly {

// The program entry: reads the command line (arguments, as the platform
// splits them), refuses a second copy in the same logon, otherwise runs the
// application (its forms and its message loop) with the handle of the
// single-instance mutex (0 when it could not be created), which the main
// form closes at its shutdown, and what the command line asks. Returns the
// exit code.
using RunFn = std::function<void(IMutexes::Handle, const StartOptions&)>;
int ProgramEntry(IMutexes& mutexes, IMessageBoxes& boxes, const std::vector<std::string>& arguments,
                 const RunFn& run);

}  // namespace drovaly
