// Cost of the work the GUI thread does per input event and per hide.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "form/FormOnFakes.h"

namespace {
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace drovaly {
namespace {

using fakes::FormOnFakes;

// Feeds one prepared record to the hook again and again.
void RunDetector(benchmark::State& state, RawInputEvent event, std::uint32_t mouseMask) {
    FormOnFakes f;
    f.desktop.AddWindow({});
    f.form.FormCreate();
    f.form.Trigger.SetSettings({kVkEscape, {17, 16, 0}, mouseMask, 0});
    Msg msg{f.form.Handle(), kWmInput, 0, f.input.Queue(event)};
    bool handled = false;
    long long before = g_allocations.load();
    for (auto _ : state) {
        f.form.ApplicationEvents1Message(msg, handled);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_event"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) /
                           static_cast<double>(state.iterations()));
}

void BM_MouseMoveMatchingNothing(benchmark::State& state) {
    RawInputEvent move;
    move.type = kRimTypeMouse;
    move.buttonsAndWheel = 0;
    RunDetector(state, move, kRiMouseLeftButtonDown);
}
BENCHMARK(BM_MouseMoveMatchingNothing);

void BM_NonTriggerKey(benchmark::State& state) {
    RawInputEvent key;
    key.type = kRimTypeKeyboard;
    key.vkey = 65;
    key.message = kWmKeyDown;
    RunDetector(state, key, 0);
}
BENCHMARK(BM_NonTriggerKey);

void BM_OtherMessage(benchmark::State& state) {
    FormOnFakes f;
    f.form.FormCreate();
    Msg msg{f.form.Handle(), 0x0200 /* WM_MOUSEMOVE */, 0, 0};
    bool handled = false;
    for (auto _ : state) {
        f.form.ApplicationEvents1Message(msg, handled);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OtherMessage);

// The trigger key itself: each event toggles, a hide and a restore in turn,
// over a desktop of 20 windows.
void BM_TriggerKey(benchmark::State& state) {
    FormOnFakes f;
    for (int i = 0; i < 20; ++i) f.desktop.AddWindow({});
    f.form.FormCreate();
    RawInputEvent down;
    down.type = kRimTypeKeyboard;
    down.vkey = 27;
    down.message = kWmKeyDown;
    RawInputEvent up = down;
    up.message = kWmKeyUp;
    Msg pressed{f.form.Handle(), kWmInput, 0, f.input.Queue(down)};
    Msg released{f.form.Handle(), kWmInput, 0, f.input.Queue(up)};
    bool handled = false;
    for (auto _ : state) {
        f.form.ApplicationEvents1Message(pressed, handled);
        f.form.ApplicationEvents1Message(released, handled);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TriggerKey);

// A hide and a restore apart, over 1,000 windows that act at once.
void BM_HideWindows1000(benchmark::State& state) {
    FormOnFakes f;
    for (int i = 0; i < 1000; ++i) f.desktop.AddWindow({});
    f.form.FormCreate();
    for (auto _ : state) {
        f.form.Hider.HideWindows();
        state.PauseTiming();
        f.form.Hider.RestoreWindows();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HideWindows1000);

void BM_RestoreWindows1000(benchmark::State& state) {
    FormOnFakes f;
    for (int i = 0; i < 1000; ++i) f.desktop.AddWindow({});
    f.form.FormCreate();
    for (auto _ : state) {
        state.PauseTiming();
        f.form.Hider.HideWindows();
        state.ResumeTiming();
        f.form.Hider.RestoreWindows();
    }
}
BENCHMARK(BM_RestoreWindows1000);

// settings.dat with 500 excluded programs, written and read on real files.
void BM_SaveSettings500(benchmark::State& state) {
    FormOnFakes f;
    f.form.FormCreate();
    for (int i = 0; i < 500; ++i) {
        f.form.AddExcludedProgram("C:\\Program Files\\Vendor " + std::to_string(i) + "\\tool.exe");
    }
    for (auto _ : state) f.form.SaveSettings();
}
BENCHMARK(BM_SaveSettings500);

void BM_LoadSettings500(benchmark::State& state) {
    std::string bytes;
    {
        FormOnFakes f;
        f.form.FormCreate();
        for (int i = 0; i < 500; ++i) {
            f.form.AddExcludedProgram("C:\\Program Files\\Vendor " + std::to_string(i) +
                                      "\\tool.exe");
        }
        f.form.SaveSettings();
        bytes = f.files.ReadAll("settings.dat");
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<FormOnFakes>();
        f->files.WriteAll("settings.dat", bytes);
        state.ResumeTiming();
        f->form.LoadSettings();
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSettings500);

// One hide and its restore over a desktop of 1,000 windows that act on their
// requests at once; the follow-up pass's sleep is simulated time.
void BM_HideAndRestore1000Windows(benchmark::State& state) {
    FormOnFakes f;
    for (int i = 0; i < 1000; ++i) f.desktop.AddWindow({});
    f.form.FormCreate();
    if (state.range(0) != 0) {
        f.desktop.AddProcess(1, "C:\\Program Files\\Some Vendor\\program.exe");
        for (int i = 0; i < 20; ++i) {
            f.form.Hider.AddExcludedProgram("C:\\Program Files\\Other\\tool" + std::to_string(i) +
                                            ".exe");
        }
    }
    for (auto _ : state) {
        f.form.Hider.HideWindows();
        f.form.Hider.RestoreWindows();
    }
    state.counters["windows"] = 1000;
}
BENCHMARK(BM_HideAndRestore1000Windows)->Arg(0)->Arg(1)->ArgName("excludedList");

// How often a hide and a restore look at a process: N windows of P
// processes, five programs on the list (none of them running) and one window
// that never acts on its hide, so that all eleven follow-up passes meet it.
// The counters are per hide and restore: process opens, image names asked,
// executable paths read.
void BM_ProcessLooksPerToggle(benchmark::State& state) {
    const int windows = static_cast<int>(state.range(0));
    const int processes = static_cast<int>(state.range(1));
    FormOnFakes f;
    f.form.FormCreate();
    for (int p = 1; p <= processes; ++p) {
        f.desktop.AddProcess(static_cast<std::uint32_t>(p),
                             "C:\\apps\\p" + std::to_string(p) + ".exe");
    }
    for (int i = 0; i < windows - 1; ++i) {
        f.desktop.AddWindow({static_cast<std::uint32_t>(1 + i % processes)});
    }
    f.desktop.AddWindow({1, fakes::kWsCaption, "stuck", true, fakes::kNever});
    for (char c = 'a'; c < 'f'; ++c)
        f.form.Hider.AddExcludedProgram(std::string("C:\\x\\") + c + ".exe");
    long long cycles = 0;
    for (auto _ : state) {
        f.form.Hider.HideWindows();
        f.form.Hider.RestoreWindows();
        ++cycles;
    }
    const double perCycle = static_cast<double>(cycles);
    state.counters["windows"] = windows;
    state.counters["processes"] = processes;
    state.counters["opens"] = f.desktop.ProcessOpens() / perCycle;
    state.counters["image_names"] = f.desktop.ImageNameQueries() / perCycle;
    state.counters["paths_read"] = f.desktop.ProcessQueries() / perCycle;
}
BENCHMARK(BM_ProcessLooksPerToggle)->Args({100, 5})->Args({300, 5})->Args({300, 50});

}  // namespace
}  // namespace drovaly

BENCHMARK_MAIN();
