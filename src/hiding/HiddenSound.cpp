// The sound of the hidden programs: muted while the desk is hidden, and only
// Drovaly's own mutes undone.
#include "hiding/HiddenSound.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "hiding/ProgramPaths.h"
#include "hiding/SoundRecord.h"
#include "texts/Texts.h"

namespace drovaly {

// What the jobs know of the sessions; touched only by the jobs, on the audio
// thread, but for lookPending.
struct HiddenSound::State {
    std::u16string recordName;  // the sound's record: the windows' record's name and the suffix
    bool hidden = false;
    std::vector<WindowIdentity> programs;
    std::uint32_t self = 0;
    // The executables of the hidden programs, learnt at the first look.
    bool pathsKnown = false;
    std::vector<std::string> paths;
    std::uint64_t hiddenAt = 0;
    // Every session of a hidden program met since the hide, Drovaly's mutes
    // and the user's: the record holds them all.
    std::vector<SoundRecordEntry> entries;
    // Sessions of other programs, not asked about again this hide.
    std::vector<std::u16string> passed;
    bool failed = false;  // a mute, an unmute or a record's write failed this run
    bool told = false;
    // Set by the program's thread as it hands a look over, cleared as the
    // look begins: a slow audio system never has more than one waiting.
    std::atomic<bool> lookPending{false};
};

namespace {

using State = HiddenSound::State;

// The sessions of other programs remembered, at most; then forgotten at once.
constexpr std::size_t kPassedCapacity = 1024;
constexpr int kPathCapacity = 260;

bool SameProcess(IDesktop& desktop, const WindowIdentity& identity) {
    if (identity.processId == 0 || identity.processCreated == 0) return false;
    const IDesktop::ProcessHandle process = desktop.OpenProcess(identity.processId);
    if (process == 0) return false;
    const bool same = desktop.GetProcessCreationTime(process) == identity.processCreated;
    desktop.CloseProcess(process);
    return same;
}

void LearnPaths(State& s, IDesktop& desktop) {
    s.paths.clear();
    for (const WindowIdentity& program : s.programs) {
        const IDesktop::ProcessHandle process = desktop.OpenProcess(program.processId);
        if (process == 0) continue;
        char path[kPathCapacity];
        if (desktop.GetProcessCreationTime(process) == program.processCreated &&
            desktop.GetProcessImagePath(process, path, sizeof path) &&
            !PathMatchesAny(path, s.paths)) {
            s.paths.emplace_back(path);
        }
        desktop.CloseProcess(process);
    }
    s.pathsKnown = true;
}

// Whether the process is a hidden program: one by identity, or one of a
// hidden program's executable that was running at the hide. Its identity in
// owner.
bool IsHiddenProgram(const State& s, IDesktop& desktop, std::uint32_t processId,
                     WindowIdentity& owner) {
    const IDesktop::ProcessHandle process = desktop.OpenProcess(processId);
    if (process == 0) return false;
    owner = WindowIdentity{processId, desktop.GetProcessCreationTime(process)};
    bool hidden = false;
    if (owner.processCreated != 0) {
        hidden = std::find(s.programs.begin(), s.programs.end(), owner) != s.programs.end();
        if (!hidden && !s.paths.empty() && owner.processCreated <= s.hiddenAt) {
            char path[kPathCapacity];
            hidden = desktop.GetProcessImagePath(process, path, sizeof path) &&
                     PathMatchesAny(path, s.paths);
        }
    }
    desktop.CloseProcess(process);
    return hidden;
}

void WriteRecord(State& s, IRegistry& registry) {
    if (s.recordName.empty()) return;
    if (s.entries.empty()) {
        registry.DeleteSessionValue(s.recordName);
        return;
    }
    const SoundRecord record{s.hiddenAt, s.entries};
    if (!registry.WriteSessionValue(s.recordName, EncodeSoundRecord(record))) s.failed = true;
}

const AudioSession* FindSession(const std::vector<AudioSession>& sessions,
                                const std::u16string& id) {
    for (const AudioSession& session : sessions) {
        if (session.id == id) return &session;
    }
    return nullptr;
}

// Mutes the sessions of the hidden programs not met before; notes the
// sessions the user unmuted by hand, and forgets those that are gone.
void Look(State& s, AudioThreadServices& services) {
    if (!s.hidden) return;
    if (!s.pathsKnown) LearnPaths(s, services.desktop);
    std::vector<AudioSession> sessions;
    if (!services.sessions.ListSessions(sessions)) {
        s.failed = true;
        return;
    }
    // A program that plays and ends all day never fills the list.
    const auto gone =
        std::remove_if(s.entries.begin(), s.entries.end(), [&](const SoundRecordEntry& entry) {
            return FindSession(sessions, entry.session) == nullptr;
        });
    bool changed = gone != s.entries.end();
    s.entries.erase(gone, s.entries.end());
    std::vector<std::u16string> mutes;
    // Each process is looked at once a look, however many sessions it plays.
    struct Looked {
        std::uint32_t processId;
        WindowIdentity owner;
        bool hidden;
    };
    std::vector<Looked> looked;
    for (const AudioSession& session : sessions) {
        if (session.systemSounds || session.processId == 0 || session.processId == s.self ||
            session.id.empty() || session.id.size() > kSessionIdLimit) {
            continue;
        }
        const auto met = std::find_if(
            s.entries.begin(), s.entries.end(),
            [&](const SoundRecordEntry& entry) { return entry.session == session.id; });
        if (met != s.entries.end()) {
            // Unmuted by hand since: the user's from now on.
            if (met->ours && !session.muted) {
                met->ours = false;
                changed = true;
            }
            continue;
        }
        if (std::find(s.passed.begin(), s.passed.end(), session.id) != s.passed.end()) continue;
        auto process = std::find_if(looked.begin(), looked.end(), [&](const Looked& l) {
            return l.processId == session.processId;
        });
        if (process == looked.end()) {
            Looked l{session.processId, WindowIdentity{}, false};
            l.hidden = IsHiddenProgram(s, services.desktop, session.processId, l.owner);
            process = looked.insert(looked.end(), l);
        }
        const WindowIdentity owner = process->owner;
        if (!process->hidden) {
            if (s.passed.size() >= kPassedCapacity) s.passed.clear();
            s.passed.push_back(session.id);
            continue;
        }
        // A session that cannot be recorded is not muted: nothing could
        // unmute it after a kill.
        if (s.entries.size() >= static_cast<std::size_t>(kSoundEntriesCapacity)) continue;
        s.entries.push_back(SoundRecordEntry{session.id, owner, !session.muted});
        changed = true;
        if (!session.muted) mutes.push_back(session.id);
    }
    // Recorded before the first mute, as the windows are before their hide.
    if (changed) WriteRecord(s, services.registry);
    bool refused = false;
    for (const std::u16string& id : mutes) {
        if (services.sessions.SetMute(id, true)) continue;
        // Not muted: nothing to undo, and not asked again this hide.
        for (SoundRecordEntry& entry : s.entries) {
            if (entry.session == id) entry.ours = false;
        }
        s.failed = true;
        refused = true;
    }
    if (refused) WriteRecord(s, services.registry);
}

// Unmutes what Drovaly muted: a session still there, of the same process by
// identity, and still muted (one the user unmuted and muted again by hand is
// taken for the user's). What could not be unmuted stays for the next time.
void Unmute(State& s, AudioThreadServices& services) {
    std::vector<SoundRecordEntry> kept;
    const bool any = std::any_of(s.entries.begin(), s.entries.end(),
                                 [](const SoundRecordEntry& entry) { return entry.ours; });
    std::vector<AudioSession> sessions;
    if (any && !services.sessions.ListSessions(sessions)) {
        s.failed = true;
        for (const SoundRecordEntry& entry : s.entries) {
            if (entry.ours) kept.push_back(entry);
        }
    } else if (any) {
        // Each process is asked once, however many sessions it plays.
        std::vector<std::pair<WindowIdentity, bool>> same;
        const auto isSame = [&](const WindowIdentity& identity) {
            for (const auto& known : same) {
                if (known.first == identity) return known.second;
            }
            same.emplace_back(identity, SameProcess(services.desktop, identity));
            return same.back().second;
        };
        for (const SoundRecordEntry& entry : s.entries) {
            if (!entry.ours) continue;
            const AudioSession* session = FindSession(sessions, entry.session);
            if (session == nullptr || !session->muted ||
                session->processId != entry.identity.processId || !isSame(entry.identity)) {
                continue;
            }
            if (!services.sessions.SetMute(entry.session, false)) {
                s.failed = true;
                kept.push_back(entry);
            }
        }
    }
    s.entries = std::move(kept);
    s.passed.clear();
    WriteRecord(s, services.registry);
}

// A failure is told once a run, when the desk is shown.
void TellFailure(State& s, AudioThreadServices& services) {
    if (!s.failed || s.told || s.hidden) return;
    s.told = true;
    TellUser(services.boxes, texts::kSoundFailed);
}

// The records that ended runs left: this copy's own, and another copy's
// once its windows' record is gone (while it is there, that run may still
// go on, in another logon of the same user). Their entries become this
// run's; the others' records go.
void TakeBackRecords(State& s, AudioThreadServices& services) {
    IRegistry& registry = services.registry;
    const std::size_t suffix = std::u16string(kSoundRecordSuffix).size();
    std::vector<SoundRecordEntry> taken;
    bool hiddenAtKnown = false;
    for (const std::u16string& name : registry.SessionValueNames()) {
        if (!IsSoundRecordName(name)) continue;
        const bool own = name == s.recordName;
        std::string bytes;
        if (!own && registry.ReadSessionValue(name.substr(0, name.size() - suffix), bytes)) {
            continue;
        }
        SoundRecord record;
        if (!registry.ReadSessionValue(name, bytes) ||
            !DecodeSoundRecord(bytes, kSoundEntriesCapacity, record)) {
            // A damaged record of this copy's own is written over or removed below.
            continue;
        }
        // Of another copy's record only what it muted; one that does not fit
        // stays for a later start.
        std::vector<SoundRecordEntry> fresh;
        for (const SoundRecordEntry& entry : record.entries) {
            const bool met =
                std::any_of(taken.begin(), taken.end(),
                            [&](const SoundRecordEntry& t) { return t.session == entry.session; });
            if ((own || entry.ours) && !met) fresh.push_back(entry);
        }
        if (taken.size() + fresh.size() > static_cast<std::size_t>(kSoundEntriesCapacity)) continue;
        taken.insert(taken.end(), fresh.begin(), fresh.end());
        if (own || !hiddenAtKnown) s.hiddenAt = record.hiddenAt;
        hiddenAtKnown = hiddenAtKnown || own;
        if (!own) registry.DeleteSessionValue(name);
    }
    s.entries = std::move(taken);
    if (!hiddenAtKnown && s.entries.empty()) s.hiddenAt = services.sessions.SystemTime();
}

}  // namespace

HiddenSound::HiddenSound(IAudio& audio) : audio_(audio), state_(std::make_shared<State>()) {}

HiddenSound::~HiddenSound() = default;

void HiddenSound::SetOn(bool on) {
    if (on == on_) return;
    on_ = on;
    if (takeBackPending_) {
        // The take-back mutes or unmutes as the box now says.
        PostTakeBack();
        return;
    }
    if (on && hidden_) {
        // Ticked while hidden: silence from now on, as if hidden now.
        Hide(programs_, self_, recordName_);
        return;
    }
    // During the start-up the take-back decides.
    if (on && startedUp_) PostWarmUp();
    if (!on && used_) {
        audio_.Post([s = state_](AudioThreadServices& services) {
            Unmute(*s, services);
            TellFailure(*s, services);
        });
    }
}

void HiddenSound::Hide(const std::vector<WindowIdentity>& programs, std::uint32_t self,
                       const std::u16string& recordName) {
    hidden_ = true;
    programs_ = programs;
    self_ = self;
    recordName_ = recordName;
    looked_ = false;
    if (!on_) return;
    used_ = true;
    audio_.Post([s = state_, programs, self,
                 name = recordName + kSoundRecordSuffix](AudioThreadServices& services) {
        s->recordName = name;
        s->hidden = true;
        s->programs = programs;
        s->self = self;
        s->pathsKnown = false;
        s->passed.clear();
        s->hiddenAt = services.sessions.SystemTime();
        services.desktop.Sleep(kSoundAfterRequests);
        Look(*s, services);
    });
}

void HiddenSound::AddPrograms(const std::vector<WindowIdentity>& programs) {
    if (!hidden_) return;
    PostTakeBack();
    std::vector<WindowIdentity> added;
    for (const WindowIdentity& program : programs) {
        if (std::find(programs_.begin(), programs_.end(), program) != programs_.end()) continue;
        programs_.push_back(program);
        added.push_back(program);
    }
    if (added.empty() || !on_) return;
    audio_.Post([s = state_, added](AudioThreadServices& services) {
        s->programs.insert(s->programs.end(), added.begin(), added.end());
        s->pathsKnown = false;
        s->passed.clear();
        Look(*s, services);
    });
}

void HiddenSound::Tick(std::uint32_t now) {
    if (takeBackPending_) {
        // The take-back looks at the sessions itself.
        looked_ = true;
        lookedAt_ = now;
        PostTakeBack();
        return;
    }
    if (!on_ || !hidden_ || state_->lookPending.load()) return;
    if (looked_ && now - lookedAt_ < kSoundLookEvery) return;
    looked_ = true;
    lookedAt_ = now;
    PostLook();
}

void HiddenSound::PostLook() {
    state_->lookPending.store(true);
    audio_.Post([s = state_](AudioThreadServices& services) {
        s->lookPending.store(false);
        Look(*s, services);
    });
}

void HiddenSound::Restore() {
    // A take-back still waiting undoes the ended run's mutes at once.
    hidden_ = false;
    PostTakeBack();
    programs_.clear();
    if (!used_) return;
    audio_.Post([s = state_](AudioThreadServices& services) {
        s->hidden = false;
        services.desktop.Sleep(kSoundAfterRequests);
        Unmute(*s, services);
        TellFailure(*s, services);
    });
}

void HiddenSound::TakeBack(const std::vector<WindowIdentity>& programs, bool deskHidden,
                           bool recorded, std::uint32_t self, const std::u16string& recordName) {
    hidden_ = deskHidden;
    programs_ = programs;
    self_ = self;
    recordName_ = recordName;
    // A start with no record of sounds, and nothing to mute, asks the audio
    // system nothing.
    startedUp_ = true;
    if (!recorded && !(deskHidden && on_)) {
        if (on_) PostWarmUp();
        return;
    }
    used_ = true;
    // With a desk taken back the ended run's mutes are still in place: the
    // audio thread is left out of the start-up, and the take-back waits for
    // the watch's first tick (or whatever comes first).
    takeBackPending_ = true;
    if (!deskHidden) PostTakeBack();
}

void HiddenSound::PostWarmUp() {
    // A first list, whose answer is dropped: the audio thread, COM and the
    // audio system's objects are made now, not at the first hide. A failure
    // is the hide's to tell.
    audio_.Post([](AudioThreadServices& services) {
        std::vector<AudioSession> sessions;
        services.sessions.ListSessions(sessions);
    });
}

void HiddenSound::PostTakeBack() {
    if (!takeBackPending_) return;
    takeBackPending_ = false;
    const bool deskHidden = hidden_;
    const bool mute = hidden_ && on_;
    audio_.Post([s = state_, programs = programs_, deskHidden, mute, self = self_,
                 name = recordName_ + kSoundRecordSuffix](AudioThreadServices& services) {
        s->recordName = name;
        s->programs = programs;
        s->self = self;
        s->pathsKnown = false;
        s->passed.clear();
        TakeBackRecords(*s, services);
        s->hidden = deskHidden;
        if (!mute) {
            // Nothing is hidden any more, or silence is no longer asked for.
            Unmute(*s, services);
            TellFailure(*s, services);
            return;
        }
        WriteRecord(*s, services.registry);
        Look(*s, services);
    });
}

void HiddenSound::SessionEnds() {
    hidden_ = false;
    PostTakeBack();
    if (!used_) return;
    // Nobody is told: a box would hold the end of the session up.
    audio_.Post([s = state_](AudioThreadServices& services) {
        s->hidden = false;
        Unmute(*s, services);
    });
    audio_.WaitForJobs(kSoundEndOfSessionWait);
}

}  // namespace drovaly
