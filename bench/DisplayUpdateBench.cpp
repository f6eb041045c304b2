#include "display/Window1.h"
#include "framework/Clock.h"
#include "framework/Date.h"
#include "framework/Runtime.h"
#include "os/Carbon.h"
#include "support/Offscreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

// The once-a-second display update and the repaint that it causes, on Qt's offscreen
// platform with a 1920 x 1080 screen. The framework's clock is set and moves on one second
// per iteration, so that every update really changes the seconds cells, as it does on screen.
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

// Counts the paint events that reach the window and its eighteen cells, to see how much of
// the window one update repaints.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(const Window1& window)
        : m_window(window.Widget())
    {
        for (int number = 1; number <= 18; ++number)
            m_cells.insert(window.Control<fw::Canvas>(("Canvas" + std::to_string(number)).c_str()).Widget());
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int64_t windowPaints { 0 };
    int64_t cellPaints { 0 };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            windowPaints += watched == m_window;
            cellPaints += m_cells.contains(watched);
        }
        return false;
    }

private:
    QObject* m_window;
    std::set<QObject*> m_cells;
};

// Runs everything that is waiting, the posted repaint request above all.
void Drain()
{
    QCoreApplication::processEvents();
}

// The clock's window, opened once and shared by every benchmark; its timers are stopped so
// that only the benchmark runs the display update.
Window1& OpenedClock()
{
    static Window1* window = [] {
        Window1& opened = Window1::Instance();
        opened.Timer1().SetEnabled(false);
        opened.Timer2().SetEnabled(false);
        Drain();
        return &opened;
    }();
    return *window;
}

void SizeCells(Window1& window, int32_t width, int32_t height)
{
    window.CANVAS_WIDTH = width;
    window.CANVAS_HEIGHT = height;
    window.SizeTimeCells();
    window.CentreTimeRow();
    fw::Clock::Advance(1s);
    window.Timer1_Action(window.Timer1());
    Drain();
}

double Microseconds(SteadyClock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

// One display update and the repaint that follows it, with the two parts timed apart.
void DisplayUpdateAndRepaint(benchmark::State& state)
{
    Window1& window = OpenedClock();
    SizeCells(window, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    PaintCounter paints(window);
    SteadyClock::duration action {};
    SteadyClock::duration repaint {};
    for (auto _ : state) {
        fw::Clock::Advance(1s);
        auto start = SteadyClock::now();
        window.Timer1_Action(window.Timer1());
        auto acted = SteadyClock::now();
        Drain();
        auto painted = SteadyClock::now();
        action += acted - start;
        repaint += painted - acted;
    }
    using benchmark::Counter;
    state.counters["action_us"] = Counter(Microseconds(action), Counter::kAvgIterations);
    state.counters["repaint_us"] = Counter(Microseconds(repaint), Counter::kAvgIterations);
    state.counters["cells_painted"] = Counter(static_cast<double>(paints.cellPaints), Counter::kAvgIterations);
    state.counters["window_paints"] = Counter(static_cast<double>(paints.windowPaints), Counter::kAvgIterations);
}

// For comparison: what repainting the whole window each second would cost.
void WholeWindowRepaint(benchmark::State& state)
{
    Window1& window = OpenedClock();
    SizeCells(window, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    PaintCounter paints(window);
    for (auto _ : state) {
        fw::Clock::Advance(1s);
        window.Timer1_Action(window.Timer1());
        window.Widget()->repaint();
        Drain();
    }
    using benchmark::Counter;
    state.counters["cells_painted"] = Counter(static_cast<double>(paints.cellPaints), Counter::kAvgIterations);
    state.counters["window_paints"] = Counter(static_cast<double>(paints.windowPaints), Counter::kAvgIterations);
}

// The default time cell, and four times its width and height. The CPU time is the whole
// process's: the toolkit may paint on threads of its own.
void CellSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({ "cell_w", "cell_h" })->Args({ 80, 120 })->Args({ 320, 480 });
    benchmark->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(DisplayUpdateAndRepaint)->Apply(CellSizes);
BENCHMARK(WholeWindowRepaint)->Apply(CellSizes);

// The one new Date of each display update. With the clock a second on at every iteration,
// each Date also looks whether the system's time zone changed, as it does once a second on
// screen; with the clock standing still, a Date only converts.
void NewDate(benchmark::State& state)
{
    bool nextSecond = state.range(0) != 0;
    int32_t hours = 0;
    for (auto _ : state) {
        if (nextSecond)
            fw::Clock::Advance(1s);
        fw::Date date;
        hours += date.Hour();
    }
    benchmark::DoNotOptimize(hours);
}
BENCHMARK(NewDate)->ArgName("next_second")->Arg(1)->Arg(0)->Unit(benchmark::kNanosecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // A configuration folder of its own, so that no stored settings change the cells.
    std::string scratch = (std::filesystem::temp_directory_path() / "tavorine-bench-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        std::perror("display_update_bench: mkdtemp");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);

    std::string screen = tavorine::test::UseOffscreenScreen(ScreenWidth, ScreenHeight);
    fw::RuntimeInit(argc, argv);
    std::remove(screen.c_str());
    os::RegisterCarbonLibrary();
    fw::Clock::SetLocal(2024, 2, 29, 9, 5, 7);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    fw::FinalizeFramework();
    int status = fw::RuntimeExit();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}
