#pragma once
#include <functional>

#include "platform/Application.h"
#include "platform/System.h"

namespace drovaly {

// The program entry: refuses a second copy in the same logon, otherwise runs
// the application (its forms and its message loop). Returns the exit code.
int ProgramEntry(IMutexes& mutexes, IMessageBoxes& boxes, const std::function<void()>& run);

}  // namespace drovaly
