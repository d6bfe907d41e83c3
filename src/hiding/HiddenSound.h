#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hiding/OpenProcesses.h"
#include "platform/Audio.h"

namespace drovaly {

// How often the sessions are looked at while the desk is hidden, at most:
// at the watch's ticks, no more than once in this many milliseconds.
inline constexpr std::uint32_t kSoundLookEvery = 250;
// The hide's and the restore's jobs begin this long after their requests:
// the programs' own threads, carrying the requests out, have the window
// server and the cores first, and the hide and the restore take as long as
// without the silence.
inline constexpr std::uint32_t kSoundAfterRequests = 25;
// How long the end of the Windows session waits for the unmutes.
inline constexpr std::uint32_t kSoundEndOfSessionWait = 2000;

// The sound of the hidden programs, when the user asks for silence ("隠して
// いる間は音を消す"): while the desk is hidden, every audio session of a
// hidden program is muted. A hidden program is a process of which the hide
// hid a window, by identity, and (a browser plays from a child process that
// has no window) every process running at the hide whose executable is a
// hidden program's. Only what Drovaly muted is unmuted: a session muted
// before the hide, or unmuted by hand while hidden, is the user's. What is
// muted is recorded before its mute, beside the record of the hidden
// windows, so that a start after a kill unmutes it.
//
// Every call to the audio system is made on the audio thread; the calls
// here only hand jobs over, in order, and return at once (but at the end of
// the session). The state of the sessions lives with the jobs.
class HiddenSound {
public:
    explicit HiddenSound(IAudio& audio);
    ~HiddenSound();
    HiddenSound(const HiddenSound&) = delete;
    HiddenSound& operator=(const HiddenSound&) = delete;

    bool On() const { return on_; }
    // The box is ticked or unticked. Unticked while the desk is hidden: what
    // Drovaly muted is unmuted at once; ticked: the hidden programs are
    // muted at once, and while the desk is shown the audio system is made
    // ready for the next hide (after the start-up: see TakeBack).
    void SetOn(bool on);
    // The hide's first requests are out: the hidden programs (see
    // HiddenPrograms), this program's own process, and the name of the
    // windows' record.
    void Hide(const std::vector<WindowIdentity>& programs, std::uint32_t self,
              const std::u16string& recordName);
    // The hide has found more hidden programs since (its follow-up passes).
    void AddPrograms(const std::vector<WindowIdentity>& programs);
    // A tick of the watch: the sessions the hidden programs start are
    // muted, at most every kSoundLookEvery.
    void Tick(std::uint32_t now);
    // The restore's requests are out: what Drovaly muted is unmuted.
    void Restore();
    // At start, once the windows an ended run left hidden are taken back:
    // what the ended runs muted is taken back too. With a desk taken back
    // (deskHidden, its hidden programs) it is unmuted at its restore, and
    // the hidden programs are muted if the box is ticked, from the watch's
    // first tick on; with none, it is unmuted at once.
    // recorded: the session's key holds a record of mutes (the start's walk
    // of its values tells).
    void TakeBack(const std::vector<WindowIdentity>& programs, bool deskHidden, bool recorded,
                  std::uint32_t self, const std::u16string& recordName);
    // The Windows session ends: what Drovaly muted is unmuted, waited for at
    // most kSoundEndOfSessionWait. Windows keeps each program's mute in its
    // volume mixer, beyond the session.
    void SessionEnds();

    struct State;

private:
    void PostLook();
    // Hands the start's take-back over, if it waits.
    void PostTakeBack();
    // Makes the audio thread and the audio system ready, ahead of the hide
    // that needs them.
    void PostWarmUp();

    IAudio& audio_;
    std::shared_ptr<State> state_;
    bool on_ = false;
    bool hidden_ = false;           // from the hide (or a desk taken back) to the restore
    bool used_ = false;             // a job has been handed over: there may be mutes to undo
    bool takeBackPending_ = false;  // the start's take-back waits for the first tick
    // The start-up's take-back has run: no thread is made before it, as a
    // desk taken back makes the restore's helper then.
    bool startedUp_ = false;
    std::vector<WindowIdentity> programs_;
    std::uint32_t self_ = 0;
    std::u16string recordName_;
    bool looked_ = false;
    std::uint32_t lookedAt_ = 0;
};

}  // namespace drovaly
