// Latency of a hide and of a restore, from the trigger's key-down (SendInput)
// to the last of N windows of other programs hidden or shown again, for
// Drovaly resident in the tray (started as at logon) and for the floor: a
// minimal program that listens to the same key and walks the windows once
// with one ShowWindowAsync each. The restore has two floors: the floor
// program showing each window activated (SW_SHOWNORMAL, top window first),
// and showing each without activation (SW_SHOWNA, bottom window first), the
// floor of a restore that activates nothing, as Drovaly's. They run on the
// same windows in the same run, alternating. Prints medians and their
// ratios; never passes or fails.
// The helpers stamp the moment each of their windows is hidden or shown in
// shared memory, and the benchmark waits on those stamps without asking the
// window server: a watcher that asks it all the time slows down both
// programs it measures, and every question a program asks of the server more.
// Each size runs with three excluded lists: none; five programs, none of
// them running; and the windows' own program, whose windows must then stay
// visible: there the figures are the key-down to Drovaly's record of the
// hide (its first pass has looked at every window) and to the record's
// removal (the restore has looked at every window).
//   drovaly_latency_bench.exe [rounds] [sizes...]
// Two more rows run on a desk of ten helper programs with 30 audio sessions
// among them (the audio system's test double), with no list: "ten" with
// "隠している間は音を消す" unticked, and "muted" with it ticked, which adds the
// time from the key-down to the last session muted, and to the last
// unmuted, by the double's log of the requests. The time from the key-down
// is longer than the time from the hide's (or the restore's) last request.
// DROVALY_BENCH_EXE names another Drovaly.exe to measure (an older build);
// DROVALY_BENCH_LISTS chooses the lists ("none five own ten muted", the
// default).
// The benchmark keeps an icon of its own in the notification area for the
// whole run, so that the notification area's window is the same for both
// programs: a Wine without a desktop shows it as a captioned top-level window
// only while some icon is there, and Drovaly's own icon would otherwise give
// Drovaly one more window to hide and show than the floor.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SharedStamps.h"
#include "WinTestSupport.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Win32Shell.h"

namespace {

using namespace drovaly::wintest;
using std::chrono::milliseconds;

constexpr int kHelperProcesses = 5;
constexpr int kSoundPrograms = 10;
constexpr int kSoundSessions = 30;

// The median of the rounds that were measured; a round whose key Wine lost
// counts -1 and is left out.
double Median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                 values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timing {
    double hide = -1;
    double restore = -1;
};

// The time at which the record of the hide of the copy at exe is there (or
// gone); -1 on a time-out. Asked every millisecond: each look is a question
// to the server that the programs under test need as well.
double WaitRecord(const std::wstring& exe, bool there, double limitMs) {
    return SleepUntil([&] { return drovaly::wintest::HiddenRecordThere(exe) == there; }, limitMs)
               ? NowMs()
               : -1;
}

std::string Cp932(const std::wstring& text) {
    char buffer[1024] = {};
    const int length = WideCharToMultiByte(932, 0, text.c_str(), static_cast<int>(text.size()),
                                           buffer, sizeof buffer, nullptr, nullptr);
    return std::string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

enum class ListKind { None, FiveNotRunning, OwnProgram, TenPrograms, Muted };

// An icon in the notification area for as long as it lives.
class TrayIcon {
public:
    explicit TrayIcon(HWND owner) : icon_(LoadIconW(nullptr, IDI_APPLICATION)) {
        record_.window = drovaly::win32::ToHwnd32(owner);
        record_.id = 1;
        record_.flags = NIF_ICON | NIF_TIP;
        record_.tip = "drovaly_latency_bench";
        std::uint32_t error = 0;
        added_ = icon_.Add(record_, error);
    }
    ~TrayIcon() {
        if (added_) icon_.Delete(record_);
    }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    bool Added() const { return added_; }

private:
    drovaly::win32::Win32NotifyIcon icon_;
    drovaly::INotifyIcon::Record record_;
    bool added_ = false;
};

// One hide and one restore by whatever program listens to Esc now, each
// timed from the key-down to the moment done(hiding) gives (-1: never came);
// arm(hiding) comes just before each key-down.
Timing Toggle(FocusWindow& focus, const std::function<void(bool hiding)>& arm,
              const std::function<double(bool hiding)>& done) {
    Timing t;
    focus.BringToFront();
    arm(true);
    double start = NowMs();
    SendKey(VK_ESCAPE, true);
    double end = done(true);
    focus.BringToFront();
    SendKey(VK_ESCAPE, false);
    if (end < 0) return t;  // the key was lost: nothing to restore
    t.hide = end - start;
    PumpFor(milliseconds(1500));  // Drovaly's follow-up passes end
    focus.BringToFront();
    arm(false);
    start = NowMs();
    SendKey(VK_ESCAPE, true);
    end = done(false);
    focus.BringToFront();
    SendKey(VK_ESCAPE, false);
    if (end > 0) t.restore = end - start;
    PumpFor(milliseconds(500));
    return t;
}

// Timed to the last window hidden, or shown again, by the helpers' stamps.
Timing Toggle(FocusWindow& focus, SharedStamps& stamps, LONG count) {
    return Toggle(
        focus, [&](bool) { stamps.Clear(); },
        [&](bool hiding) { return stamps.WaitFor(hiding, count, 15000); });
}

// Timed as above, and beyond the last window to the last session muted and
// to the last unmuted (-1 where they did not come), from the key-down.
Timing ToggleMuted(FocusWindow& focus, SharedStamps& stamps, LONG count, const AudioDouble& audio,
                   Timing& sound) {
    double keyDown = 0;
    return Toggle(
        focus,
        [&](bool) {
            stamps.Clear();
            keyDown = NowMs();
        },
        [&](bool hiding) {
            const double end = stamps.WaitFor(hiding, count, 15000);
            double last = -1;
            if (end >= 0 &&
                SleepUntil([&] { return (last = audio.NthRequestMs(hiding, kSoundSessions)) >= 0; },
                           5000)) {
                (hiding ? sound.hide : sound.restore) = last - keyDown;
            }
            return end;
        });
}

// With every window's program on Drovaly's list nothing is hidden: timed to
// Drovaly's record of the hide and to the record's removal by the restore.
// visible is cleared when any window was hidden.
Timing ToggleExcluded(FocusWindow& focus, const std::vector<HWND>& windows, const std::wstring& exe,
                      bool& visible) {
    Timing t = Toggle(
        focus, [](bool) {}, [&](bool hiding) { return WaitRecord(exe, hiding, 15000); });
    for (HWND w : windows) visible = visible && IsWindowVisible(w) != FALSE;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {5, 10, 20, 100, 300};

    wchar_t chosen[MAX_PATH] = {};
    const std::wstring source = GetEnvironmentVariableW(L"DROVALY_BENCH_EXE", chosen, MAX_PATH) > 0
                                    ? std::wstring(chosen)
                                    : OwnFolder() + L"Drovaly.exe";
    const std::string helperPath = Cp932(HelperExe());
    const char* chosenLists = std::getenv("DROVALY_BENCH_LISTS");
    const std::string lists = chosenLists != nullptr ? chosenLists : "none five own ten muted";
    // Before any program starts: they inherit where the double keeps its sessions.
    AudioDouble audio;
    if (lists.find("muted") != std::string::npos && !audio.Installed()) {
        std::fprintf(stderr, "the audio system's test double could not be put in place\n");
        return 1;
    }

    SharedStamps stamps;
    if (!stamps.Ready()) {
        std::fprintf(stderr, "no shared memory for the helpers' stamps\n");
        return 1;
    }
    FocusWindow focus;
    const TrayIcon tray(focus.Handle());
    if (!tray.Added()) std::fprintf(stderr, "the notification area refused the icon\n");
    std::printf("%-8s %-6s %-7s %10s %10s %6s %11s %10s %6s %10s %6s\n", "windows", "list",
                "rounds", "hide_ms", "floor_ms", "ratio", "restore_ms", "floor_ms", "ratio",
                "floor_na", "ratio");
    for (int count : sizes) {
        TempFolder folder;
        std::vector<std::unique_ptr<ChildProcess>> helpers;
        std::vector<HWND> windows =
            StartHelpersSharing(count, kHelperProcesses, folder.Path(), helpers);
        if (static_cast<int>(windows.size()) != count) {
            std::fprintf(stderr, "helpers made %zu of %d windows\n", windows.size(), count);
            return 1;
        }
        const std::wstring exe = folder.Path() + L"Drovaly.exe";
        CopyFileW(source.c_str(), exe.c_str(), FALSE);

        std::vector<AudioLine> sessions;
        for (ListKind kind : {ListKind::None, ListKind::FiveNotRunning, ListKind::OwnProgram,
                              ListKind::TenPrograms, ListKind::Muted}) {
            const char* list = kind == ListKind::None             ? "none"
                               : kind == ListKind::FiveNotRunning ? "five"
                               : kind == ListKind::OwnProgram     ? "own"
                               : kind == ListKind::TenPrograms    ? "ten"
                                                                  : "muted";
            if (lists.find(list) == std::string::npos) continue;
            // The silence's desk, the same with the box ticked or not: ten
            // programs, three sessions each on two endpoints.
            const bool tenPrograms = kind == ListKind::TenPrograms || kind == ListKind::Muted;
            if (tenPrograms && sessions.empty()) {
                helpers.clear();
                windows = StartHelpersSharing(count, kSoundPrograms, folder.Path(), helpers);
                for (int i = 0; i < kSoundSessions; ++i) {
                    sessions.push_back(AudioLine{
                        i % 2, L"session" + std::to_wstring(i),
                        helpers[static_cast<std::size_t>(i) % helpers.size()]->Id(), false, false});
                }
            }
            std::vector<std::string> programs;
            if (kind == ListKind::FiveNotRunning) {
                for (char c = 'a'; c < 'f'; ++c) {
                    programs.push_back(std::string("C:\\Program Files\\Vendor\\") + c + ".exe");
                }
            } else if (kind == ListKind::OwnProgram) {
                programs.push_back(helperPath);
            }
            std::string settings = SettingsExcluding(programs);
            settings[8] = kind == ListKind::Muted ? 1 : 0;
            WriteFileBytes(folder.Path() + L"settings.dat", settings);
            bool stayedVisible = true;

            std::vector<double> hide, hideFloor, restore, restoreFloor, restoreFloorNa;
            std::vector<double> muted, unmuted;
            for (int round = 0; round < rounds; ++round) {
                {
                    ChildProcess drovaly(exe, L"-autorun", folder.Path());
                    WaitForMainWindowOf(drovaly.Id(), false);
                    PumpFor(milliseconds(700));
                    Timing sound;
                    if (tenPrograms) {
                        audio.Write(sessions);
                        audio.ClearRequests();
                    }
                    Timing t = kind == ListKind::OwnProgram
                                   ? ToggleExcluded(focus, windows, exe, stayedVisible)
                               : kind == ListKind::Muted
                                   ? ToggleMuted(focus, stamps, count, audio, sound)
                                   : Toggle(focus, stamps, count);
                    muted.push_back(sound.hide);
                    unmuted.push_back(sound.restore);
                    hide.push_back(t.hide);
                    restore.push_back(t.restore);
                    drovaly.End();
                    // A round cut short leaves its record for the next start
                    // to take back; every round starts from none.
                    drovaly::wintest::DeleteHiddenRecord(exe);
                }
                {
                    ChildProcess reference(OwnFolder() + L"drovaly_reference_toggler.exe", L"",
                                           folder.Path());
                    PumpFor(milliseconds(700));
                    Timing t = Toggle(focus, stamps, count);
                    hideFloor.push_back(t.hide);
                    restoreFloor.push_back(t.restore);
                    reference.End();
                }
                {
                    ChildProcess reference(OwnFolder() + L"drovaly_reference_toggler.exe",
                                           L"showna", folder.Path());
                    PumpFor(milliseconds(700));
                    restoreFloorNa.push_back(Toggle(focus, stamps, count).restore);
                    reference.End();
                }
                // After a lost key the windows may be left hidden: the next
                // round starts with all of them shown.
                for (HWND w : windows) {
                    if (!IsWindowVisible(w)) ShowWindowAsync(w, SW_SHOWNOACTIVATE);
                }
                WaitUntil([&] {
                    return std::all_of(windows.begin(), windows.end(),
                                       [](HWND w) { return IsWindowVisible(w) != FALSE; });
                });
            }
            const double h = Median(hide), hf = Median(hideFloor);
            const double r = Median(restore), rf = Median(restoreFloor);
            const double rn = Median(restoreFloorNa);
            // Rounds in which every key reached its program, of those run.
            int whole = 0;
            for (int i = 0; i < rounds; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                whole += hide[at] > 0 && restore[at] > 0 && hideFloor[at] > 0 &&
                         restoreFloor[at] > 0 && restoreFloorNa[at] > 0;
            }
            const std::string measured = std::to_string(whole) + "/" + std::to_string(rounds);
            char sound[96] = "";
            if (kind == ListKind::Muted) {
                std::snprintf(sound, sizeof sound,
                              "  (%d sessions muted %.1f ms, unmuted %.1f ms after the key)",
                              kSoundSessions, Median(muted), Median(unmuted));
            }
            std::printf("%-8d %-6s %-7s %10.1f %10.1f %6.2f %11.1f %10.1f %6.2f %10.1f %6.2f%s%s\n",
                        count, list, measured.c_str(), h, hf, hf > 0 ? h / hf : 0.0, r, rf,
                        rf > 0 ? r / rf : 0.0, rn, rn > 0 ? r / rn : 0.0,
                        kind != ListKind::OwnProgram ? ""
                        : stayedVisible              ? "  (all stayed visible)"
                                                     : "  (A LISTED PROGRAM'S WINDOW WAS HIDDEN)",
                        sound);
            std::fflush(stdout);
        }
    }
    return 0;
}
