#pragma once
#include <utility>

namespace drovaly {

// When the main window may write settings.dat, and what it has told the user
// of it this run.
class SettingsSaves {
public:
    // The load begins: a save asked for while it applies the settings (a
    // message box of the load runs its own loop, and a logoff's save comes
    // through it) would write them half applied, so it waits for the load's
    // end.
    void BeginLoad() { loading_ = true; }
    // The load has ended; true when a save was asked for meanwhile and is due.
    bool EndLoad() {
        loading_ = false;
        return std::exchange(pending_, false);
    }
    // The load could neither read the file whole nor set it aside, and told
    // the user that this run leaves it as it is: no save writes it.
    void KeepFile() { kept_ = true; }

    // A save is asked for: true when it may write now. During the load it is
    // kept pending instead.
    bool MayWrite() {
        if (loading_) {
            pending_ = true;
            return false;
        }
        return !kept_;
    }
    bool Pending() const { return pending_; }
    // A save failed: true the first time in a run, when the user is told.
    bool FirstFailure() { return !std::exchange(failureTold_, true); }

private:
    bool loading_ = false;
    bool pending_ = false;
    bool kept_ = false;
    bool failureTold_ = false;
};

}  // namespace drovaly
