#pragma once
#include <functional>

namespace drovaly::win32 {

// Runs job on a thread of its own and returns at once; false (and job not
// run) when no thread could be made.
bool RunOnThreadOfItsOwn(std::function<void()> job);

}  // namespace drovaly::win32
