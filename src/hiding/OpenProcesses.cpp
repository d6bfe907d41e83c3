#include "hiding/OpenProcesses.h"

#include <algorithm>

#include "hiding/ProgramPaths.h"

namespace drovaly {

OpenProcesses::OpenProcesses(IDesktop& desktop, const std::vector<std::string>& excludedPaths)
    : desktop_(desktop), excludedPaths_(excludedPaths) {}

OpenProcesses::~OpenProcesses() {
    for (const Entry& entry : entries_) {
        if (entry.handle != 0) desktop_.CloseProcess(entry.handle);
    }
}

OpenProcesses::Entry& OpenProcesses::Find(std::uint32_t processId) {
    // A hide meets a few dozen processes; a linear search beats a map there.
    for (Entry& entry : entries_) {
        if (entry.processId == processId) return entry;
    }
    entries_.push_back(Entry{processId, desktop_.OpenProcess(processId), 0, false, -1});
    return entries_.back();
}

WindowIdentity OpenProcesses::IdentityOf(Hwnd32 window) {
    return IdentityOfProcess(desktop_.GetWindowProcessId(window));
}

WindowIdentity OpenProcesses::IdentityOfProcess(std::uint32_t processId) {
    if (processId == 0) return WindowIdentity{};
    Entry& entry = Find(processId);
    // The handle holds the process it was opened on, so the time asked later
    // is still that process's.
    if (!entry.createdAsked) {
        entry.createdAsked = true;
        if (entry.handle != 0) entry.created = desktop_.GetProcessCreationTime(entry.handle);
    }
    return WindowIdentity{processId, entry.created};
}

bool OpenProcesses::IsExcluded(std::uint32_t processId) {
    // With nothing on the list no process needs to be asked.
    if (excludedPaths_.empty() || processId == 0) return false;
    Entry& entry = Find(processId);
    if (entry.excluded < 0) {
        entry.excluded = 0;
        char path[260];
        // The executable's path decides. Reading it walks the process's
        // memory; its image name costs one question and names the same file,
        // so a process whose file name no entry has is passed at once.
        const bool mayMatch =
            entry.handle != 0 && (!desktop_.GetProcessImageName(entry.handle, path, sizeof path) ||
                                  FileNameMatchesAny(path, excludedPaths_));
        if (mayMatch && desktop_.GetProcessImagePath(entry.handle, path, sizeof path) &&
            PathMatchesAny(path, excludedPaths_)) {
            entry.excluded = 1;
        }
    }
    return entry.excluded == 1;
}

void OpenProcesses::ForgetUnopened() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& entry) { return entry.handle == 0; }),
                   entries_.end());
}

bool IsExcludedWindow(IDesktop& desktop, const std::vector<std::string>& excludedPaths,
                      Hwnd32 window) {
    OpenProcesses processes(desktop, excludedPaths);
    return processes.IsExcluded(desktop.GetWindowProcessId(window));
}

}  // namespace drovaly
