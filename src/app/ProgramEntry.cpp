#include "app/ProgramEntry.h"

#include "texts/Texts.h"

namespace drovaly {

int ProgramEntry(IMutexes& mutexes, IMessageBoxes& boxes, const std::vector<std::string>& arguments,
                 const RunFn& run) {
    const StartOptions options = ParseCommandLine(arguments);
    // Only the mutex's existence counts. It is created before anything else,
    // and its creation tells in the same step whether a copy runs: of two
    // copies started together exactly one passes, before either has read a
    // file or taken back a window. A copy of an earlier version, which makes
    // it at the end of its start-up, is seen as well.
    bool existed = false;
    const IMutexes::Handle mutex = mutexes.Create(texts::kMutexName, existed);
    if (existed) {
        boxes.ShowUnowned(texts::kAlreadyRunning, texts::kAlreadyRunningCaption, 0);
        mutexes.Close(mutex);
        return 0;
    }
    run(mutex, options);
    return 0;
}

}  // namespace drovaly
