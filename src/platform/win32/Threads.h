#pragma once
#include <functional>
#include <memory>

namespace drovaly::win32 {

// Runs job on a thread of its own and returns at once; false (and job not
// run) when no thread could be made.
bool RunOnThreadOfItsOwn(std::function<void()> job);

// A thread made ahead of the job it will run, waiting for it: handing the
// job over then costs no thread's creation (under Wine about a millisecond
// of this program's time and dozens of questions to the window server, at
// the moment other programs need both). It waits again after each job, and
// ends when its owner goes, once a job it runs is done.
class ParkedThread {
public:
    ParkedThread() = default;
    ~ParkedThread();
    ParkedThread(const ParkedThread&) = delete;
    ParkedThread& operator=(const ParkedThread&) = delete;

    // Makes the thread unless there is one; false when none could be made.
    bool Prepare();
    // Runs job on the thread when it is waiting for one, and on a thread of
    // its own when there is none or it is still busy with an earlier job;
    // returns at once. False (and job not run) when no thread could run it.
    bool Run(std::function<void()> job);

    struct Shared;  // held by the thread and by its owner

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace drovaly::win32
