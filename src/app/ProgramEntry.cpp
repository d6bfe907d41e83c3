#include "app/ProgramEntry.h"

#include "app/Texts.h"

namespace drovaly {

int ProgramEntry(IMutexes& mutexes, IMessageBoxes& boxes, const std::function<void()>& run) {
    // Only the mutex's existence counts: a copy that runs has created it.
    IMutexes::Handle other = mutexes.OpenExisting(texts::kMutexName);
    if (other != 0) {
        boxes.ShowUnowned(texts::kAlreadyRunning, texts::kAlreadyRunningCaption, 0);
        mutexes.Close(other);
        return 0;
    }
    run();
    return 0;
}

}  // namespace drovaly
