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

// Under Wine the process figures that Windows reports for another process
// are not kept, so they are read where the process really runs: in the
// Linux /proc of the Wine process, reached through drive Z:. The process is
// found by its command line, which holds the Unix path of its executable.
std::string ReadAll(const std::wstring& path) {
    std::string bytes = ReadFileBytes(path);
    for (char& c : bytes) {
        if (c == '\0') c = ' ';
    }
    return bytes;
}

std::wstring ProcDirOf(const std::string& fileName, const std::string& without = "\x01",
                       const std::string& within = std::string()) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) return std::wstring();
    std::wstring result;
    do {
        if (found.cFileName[0] < L'0' || found.cFileName[0] > L'9') continue;
        std::wstring dir = std::wstring(L"Z:\\proc\\") + found.cFileName + L"\\";
        std::string command = ReadAll(dir + L"cmdline");
        // Drovaly runs from a fresh folder of its own, whose name tells it from
        // any other copy running; the bare program runs from the test folder.
        if (command.find(fileName) != std::string::npos &&
            command.find(within) != std::string::npos &&
            command.find(without) == std::string::npos &&
            command.find("drovaly_resident_bench") == std::string::npos) {
            result = dir;
            break;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return result;
}

double CpuMs(const std::wstring& procDir) {
    // Fields 14 and 15 of stat: user and system time in clock ticks (1/100 s).
    std::string stat = ReadAll(procDir + L"stat");
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    int field = 2;
    unsigned long long user = 0, system = 0;
    for (std::size_t i = at + 1; i < stat.size(); ++i) {
        if (stat[i] != ' ') continue;
        ++field;
        if (field == 14) user = std::strtoull(stat.c_str() + i + 1, nullptr, 10);
        if (field == 15) system = std::strtoull(stat.c_str() + i + 1, nullptr, 10);
    }
    return static_cast<double>(user + system) * 10.0;
}

struct Memory {
    double residentKiB = -1;
    double privateKiB = -1;
};

double StatusField(const std::string& status, const char* name) {
    std::size_t at = status.find(name);
    return at == std::string::npos ? -1
                                   : std::strtod(status.c_str() + at + std::strlen(name), nullptr);
}

Memory MemoryOf(const std::wstring& procDir) {
    const std::string status = ReadAll(procDir + L"status");
    return Memory{StatusField(status, "VmRSS:"), StatusField(status, "RssAnon:")};
}

double FileKiB(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<double>(data.nFileSizeLow) / 1024.0;
}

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

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int moves = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int toggles = argc > 3 ? std::atoi(argv[3]) : 1000;

    TempFolder folder;
    const std::wstring exe = folder.Path() + L"Drovaly.exe";
    CopyFileW((OwnFolder() + L"Drovaly.exe").c_str(), exe.c_str(), FALSE);
    FocusWindow focus;
    ChildProcess drovaly(exe, L"-autorun", folder.Path());
    ChildProcess bare(OwnFolder() + L"drovaly_bare_program.exe", L"", folder.Path());
    ChildProcess bareRaw(OwnFolder() + L"drovaly_bare_program.exe", L"rawinput", folder.Path());
    WaitForMainWindowOf(drovaly.Id(), false);
    PumpFor(milliseconds(2000));

    std::wstring folderName = folder.Path().substr(0, folder.Path().size() - 1);
    folderName = folderName.substr(folderName.rfind(L'\\') + 1);
    const std::wstring drovalyProc =
        ProcDirOf("Drovaly.exe", "\x01", std::string(folderName.begin(), folderName.end()));
    const std::wstring bareProc = ProcDirOf("drovaly_bare_program.exe", "rawinput");
    const std::wstring bareRawProc = ProcDirOf("drovaly_bare_program.exe rawinput");
    if (drovalyProc.empty() || bareProc.empty() || bareRawProc.empty()) {
        std::fprintf(stderr, "the processes were not found under Z:\\proc\n");
        return 1;
    }
    const Memory drovalyStart = MemoryOf(drovalyProc), bareStart = MemoryOf(bareProc);
    double d0 = CpuMs(drovalyProc), b0 = CpuMs(bareProc), r0 = CpuMs(bareRawProc);
    PumpFor(milliseconds(1000LL * idleSeconds));
    const double drovalyIdle = CpuMs(drovalyProc) - d0, bareIdle = CpuMs(bareProc) - b0;
    const double rawIdle = CpuMs(bareRawProc) - r0;

    focus.BringToFront();
    d0 = CpuMs(drovalyProc);
    b0 = CpuMs(bareProc);
    r0 = CpuMs(bareRawProc);
    MoveMouse(moves);
    const double drovalyMoves = CpuMs(drovalyProc) - d0, bareMoves = CpuMs(bareProc) - b0;
    const double rawMoves = CpuMs(bareRawProc) - r0;

    // Toggles over a few windows of another program.
    HelperWindows helper(folder.Path());
    int done = 0;
    for (int i = 0; i < toggles; ++i) {
        const bool hide = i % 2 == 0;
        if (PressUntil(focus, VK_ESCAPE, [&] { return helper.Visible("captioned") != hide; }))
            ++done;
        if (hide) PumpFor(milliseconds(250));  // the follow-up passes end
    }
    const Memory drovalyAfter = MemoryOf(drovalyProc);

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
    std::printf("%-44s %12.1f %12s\n",
                ("resident set after " + std::to_string(done) + " toggles, KiB").c_str(),
                drovalyAfter.residentKiB, "-");
    std::printf("%-44s %12.1f %12s\n",
                ("private (anonymous) after " + std::to_string(done) + " toggles, KiB").c_str(),
                drovalyAfter.privateKiB, "-");
    return 0;
}
