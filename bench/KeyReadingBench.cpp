#include "os/KeyboardGroupLock.h"

#include <benchmark/benchmark.h>

#include <cstdio>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/XKBlib.h>

// Reading one key as the clock does while it holds the keyboard: a fresh keymap from the
// X server, the group that reads the key, and the key's text. Runs against the X server
// that DISPLAY names, whose keymap should hold a Russian and a US layout in that order
// (run.sh gives its Xvfb "ru,us"), so that the clock holds group 1.
namespace {

const os::KeyboardGroupLock* g_lock = nullptr;

constexpr unsigned int semicolonKey = 47;

void ReadKey(benchmark::State& state, int stateGroup)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_lock->Translate(semicolonKey, XkbBuildCoreState(0, stateGroup)));
}

// The user types in the held Latin group.
void BM_KeyInTheGroupOfItsState(benchmark::State& state)
{
    ReadKey(state, 1);
}
BENCHMARK(BM_KeyInTheGroupOfItsState)->Unit(benchmark::kMicrosecond);

// The desktop has put the Russian group back: the key is read in the held one.
void BM_KeyInTheHeldGroup(benchmark::State& state)
{
    ReadKey(state, 0);
}
BENCHMARK(BM_KeyInTheHeldGroup)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_reading_bench: cannot open the display named by DISPLAY\n");
        return 1;
    }
    int status = 0;
    {
        os::KeyboardGroupLock lock(display);
        g_lock = &lock;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    XCloseDisplay(display);
    return status;
}
