#pragma once
#include <functional>

#include "platform/Application.h"
#include "platform/System.h"

namespace drovaly {

// The program entry: refuses a second copy in the same logon, otherwise runs
// the application (its forms and its message loop) with the handle of the
// single-instance mutex (0 when it could not be created), which the main
// form closes at its shutdown. Returns the exit code.
int ProgramEntry(IMutexes& mutexes, IMessageBoxes& boxes,
                 const std::function<void(IMutexes::Handle)>& run);

}  // namespace drovaly
