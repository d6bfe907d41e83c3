// What it costs to keep Drovaly running in the tray, beside a bare program
// with an empty message loop: CPU time while idle and over mouse movements,
// working set and private bytes after the start and after many toggles, and
// the size of both executables. Prints figures; never passes or fails.
//   drovaly_resident_bench.exe [idle seconds] [mouse moves] [toggles]
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WinTestSupport.h"

namespace {

using namespace drovaly::wintest;
using std::chrono::milliseconds;

// Holds one process's memory in KiB; both figures start at -1 until MemoryOf fills them.
struct Memory {
    double residentKiB = -1;
    double privateKiB = -1;
};

// Reads the VmRSS and RssAnon lines of the process's status under procDir; the table reports the
// first as resident set and the second as private (anonymous) memory.
Memory MemoryOf(const std::wstring& procDir) {
    return Memory{ProcStatusKiB(procDir, "VmRSS:"), ProcStatusKiB(procDir, "RssAnon:")};
}

// Returns a file's size in KiB, or -1 when its attributes cannot be read. Only the low 32 bits of
// the size are used, so a 300 KiB file gives 307200 / 1024 = 300.0.
double FileKiB(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<double>(data.nFileSizeLow) / 1024.0;
}

// Sends relative moves that alternate 3 pixels right and 3 left, so an even count leaves the
// cursor where it began. Every hundredth move (i = 99, 199, …) pumps for 1 ms, which is 100 pauses
// for the default 10000. The closing 500 ms lets the processes handle the queued input before
// their CPU time is read.
void MoveMouse(int moves) {
    for (int i = 0; i < moves; ++i) {
        INPUT move = {};
        move.type = INPUT_MOUSE;
        move.mi.dwFlags = MOUSEEVENTF_MOVE;
        move.mi.dx = (i % 2 == 0) ? 3 : -3;
        SendInput(1, &move, sizeof move);
        if (i % 100 == 99) PumpFor(milliseconds(1));
    }
    PumpFor(milliseconds(500));
}

}  // namespace

// Missing arguments fall back to 60 s, 10000 moves and 1000 toggles; std::atoi turns a non-numeric
// argument into 0.
int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int moves = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int toggles = argc > 3 ? std::atoi(argv[3]) : 1000;

    TempFolder folder;
    // Drovaly runs from a copy in the temporary folder, so whatever it writes beside itself stays
    // there.
    const std::wstring exe = folder.Path() + L"Drovaly.exe";
    CopyFileW((OwnFolder() + L"Drovaly.exe").c_str(), exe.c_str(), FALSE);
    FocusWindow focus;
    // -autorun starts Drovaly without showing its main window. The bare program runs twice, plain
    // and with rawinput; the second run fills the third column.
    ChildProcess drovaly(exe, L"-autorun", folder.Path());
    ChildProcess bare(OwnFolder() + L"drovaly_bare_program.exe", L"", folder.Path());
    ChildProcess bareRaw(OwnFolder() + L"drovaly_bare_program.exe", L"rawinput", folder.Path());
    WaitForMainWindowOf(drovaly.Id(), false);
    // Two seconds let start-up settle before the first memory reading.
    PumpFor(milliseconds(2000));

    const std::wstring drovalyProc = ProcDirOfDrovalyIn(folder.Path());
    const std::wstring bareProc = ProcDirOf("drovaly_bare_program.exe", "rawinput");
    const std::wstring bareRawProc = ProcDirOf("drovaly_bare_program.exe rawinput");
    // Without all three process directories no figure can be read, so the bench stops with exit
    // code 1.
    if (drovalyProc.empty() || bareProc.empty() || bareRawProc.empty()) {
        std::fprintf(stderr, "the processes were not found under Z:\\proc\n");
        return 1;
    }
    const Memory drovalyStart = MemoryOf(drovalyProc), bareStart = MemoryOf(bareProc);
    // CPU readings are cumulative, so each measure is the reading after minus the reading before.
    double d0 = ProcCpuMs(drovalyProc), b0 = ProcCpuMs(bareProc), r0 = ProcCpuMs(bareRawProc);
    // 1000LL keeps the product in 64 bits; 60 s gives 60000 ms.
    PumpFor(milliseconds(1000LL * idleSeconds));
    const double drovalyIdle = ProcCpuMs(drovalyProc) - d0, bareIdle = ProcCpuMs(bareProc) - b0;
    const double rawIdle = ProcCpuMs(bareRawProc) - r0;

    // The moves are made with the test's focus window in front, the same for all three processes.
    focus.BringToFront();
    d0 = ProcCpuMs(drovalyProc);
    b0 = ProcCpuMs(bareProc);
    r0 = ProcCpuMs(bareRawProc);
    MoveMouse(moves);
    const double drovalyMoves = ProcCpuMs(drovalyProc) - d0, bareMoves = ProcCpuMs(bareProc) - b0;
    const double rawMoves = ProcCpuMs(bareRawProc) - r0;

    // Toggles over a few windows of another program.
    HelperWindows helper(folder.Path());
    int done = 0;
    for (int i = 0; i < toggles; ++i) {
        // Even steps hide and odd ones show. The condition waits for captioned to stop being
        // visible on a hide and to become visible on a show, and done counts only the presses that
        // got there.
        const bool hide = i % 2 == 0;
        if (PressUntil(focus, VK_ESCAPE, [&] { return helper.Visible("captioned") != hide; }))
            ++done;
        if (hide) PumpFor(milliseconds(250));  // the follow-up passes end
    }
    // Only Drovaly is measured again; the bare programs are never toggled, so their column shows a
    // dash in the last two rows.
    const Memory drovalyAfter = MemoryOf(drovalyProc);

    // The size and memory rows fill two columns; only the CPU rows have a third, for the bare
    // program with raw input.
    std::printf("%-44s %12s %12s %14s\n", "", "Drovaly", "bare loop", "+ raw input");
    std::printf("%-44s %12.1f %12.1f\n", "executable size, KiB", FileKiB(exe),
                FileKiB(OwnFolder() + L"drovaly_bare_program.exe"));
    std::printf("%-44s %12.1f %12.1f\n", "resident set after start-up, KiB",
                drovalyStart.residentKiB, bareStart.residentKiB);
    std::printf("%-44s %12.1f %12.1f\n", "private (anonymous) after start-up, KiB",
                drovalyStart.privateKiB, bareStart.privateKiB);
    std::printf("%-44s %12.1f %12.1f %14.1f\n",
                ("CPU ms over " + std::to_string(idleSeconds) + " s idle").c_str(), drovalyIdle,
                bareIdle, rawIdle);
    std::printf("%-44s %12.1f %12.1f %14.1f\n",
                ("CPU ms over " + std::to_string(moves) + " mouse moves").c_str(), drovalyMoves,
                bareMoves, rawMoves);
    // The count printed is done, the toggles that reached their state, not the number asked for.
    std::printf("%-44s %12.1f %12s\n",
                ("resident set after " + std::to_string(done) + " toggles, KiB").c_str(),
                drovalyAfter.residentKiB, "-");
    std::printf("%-44s %12.1f %12s\n",
                ("private (anonymous) after " + std::to_string(done) + " toggles, KiB").c_str(),
                drovalyAfter.privateKiB, "-");
    return 0;
}
