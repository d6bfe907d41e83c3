#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Desktop.h"

namespace drovaly {

// What tells a listed window from a later window that takes over its handle:
// the process that owned it, by id and by the time that process began.
struct WindowIdentity {
    std::uint32_t processId = 0;
    std::uint64_t processCreated = 0;  // 0 when the process could not be opened
    bool operator==(const WindowIdentity& other) const {
        return processId == other.processId && processCreated == other.processCreated;
    }
};

// A cache of open processes: those that one hide, one restore or one watch
// looks at, each opened once and held open until the end, so that an id
// cannot pass to another process in the meantime. The answer of the
// exclusion test cannot change within that span: all windows of a process
// share it.
class OpenProcesses {
public:
    OpenProcesses(IDesktop& desktop, const std::vector<std::string>& excludedPaths);
    ~OpenProcesses();
    OpenProcesses(const OpenProcesses&) = delete;
    OpenProcesses& operator=(const OpenProcesses&) = delete;

    // The window's owner as it is now; a window that is gone has process id 0.
    WindowIdentity IdentityOf(Hwnd32 window);
    WindowIdentity IdentityOfProcess(std::uint32_t processId);

    // Whether the process's executable is on the list. A process that cannot
    // be opened or whose executable cannot be determined is not excluded.
    bool IsExcluded(std::uint32_t processId);

    // Forgets the processes that could not be opened: nothing has kept their
    // ids from passing on since, so the next look at one asks again. For a
    // cache held over a span where processes come and go.
    void ForgetUnopened();

private:
    struct Entry {
        std::uint32_t processId;
        IDesktop::ProcessHandle handle;
        std::uint64_t created;
        bool createdAsked;     // the creation time is asked only where an identity needs it
        signed char excluded;  // -1 until the path has been looked at
    };
    Entry& Find(std::uint32_t processId);

    IDesktop& desktop_;
    const std::vector<std::string>& excludedPaths_;
    std::vector<Entry> entries_;
};

// Whether the window's program is on the excluded list, as a hide decides it.
bool IsExcludedWindow(IDesktop& desktop, const std::vector<std::string>& excludedPaths,
                      Hwnd32 window);

}  // namespace drovaly
