#include "display/Startup.h"
#include "display/Window1.h"
#include "framework/Runtime.h"
#include "framework/TestSeams.h"
#include "os/Carbon.h"
#include "support/Offscreen.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Runs the real clock, on the real system clock, for a number of seconds (65 unless given)
// and measures how soon after each change of the system clock's second the display shows
// the new second: the end of the display update, the start of the seconds cell's paint and
// the end of the frame.
// It also measures how soon after the start the first digits are shown, and counts the
// seconds that the display skipped or showed twice.
//
// It runs on Qt's offscreen platform with a 1920 x 1080 screen, unless QT_QPA_PLATFORM or
// DISPLAY chooses another.
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;
using WallTime = std::chrono::time_point<WallClock, std::chrono::nanoseconds>;

constexpr int DefaultSeconds = 65;

// One display update as seen right after it ran.
struct Update {
    WallTime ended;
    // The second that the cells show, when they agree with the system clock's date and time
    // at the end of the update or a second before it.
    std::optional<std::chrono::sys_seconds> shown;
    // When the seconds cell's paint began, and when the event loop next waited: by then the
    // whole frame has been painted and handed to the display.
    std::optional<WallTime> painted;
    std::optional<WallTime> framed;
};

struct Run {
    SteadyClock::time_point mainEntered;
    std::chrono::nanoseconds bootTimeAtMain {};
    WallTime wallAtMain;
    std::chrono::seconds length { DefaultSeconds };
    std::vector<Update> updates;
    std::optional<SteadyClock::time_point> runtimeReady;
    std::optional<SteadyClock::time_point> windowShown;
    std::optional<SteadyClock::time_point> firstUpdateEnded;
    std::optional<SteadyClock::time_point> firstWindowPaint;
    std::optional<SteadyClock::time_point> firstDigitsPainted;
    std::optional<SteadyClock::time_point> firstDigitsFramed;
};

Run& TheRun()
{
    static Run run;
    return run;
}

Window1* OpenWindow()
{
    return dynamic_cast<Window1*>(fw::GetImplicitWindow(Window1::ClassName));
}

// The digit that a cell shows, or -1 when it shows none.
int ShownDigit(const Window1& window, const fw::Canvas& cell)
{
    for (int digit = 0; digit <= 9; ++digit) {
        if (cell.Backdrop() && cell.Backdrop() == window.WorkingPicture(digit))
            return digit;
    }
    return -1;
}

int ShownNumber(const Window1& window, std::initializer_list<const fw::Canvas*> cells)
{
    int number = 0;
    for (const auto* cell : cells) {
        int digit = ShownDigit(window, *cell);
        if (digit < 0)
            return -1;
        number = number * 10 + digit;
    }
    return number;
}

// Whether all fourteen digit cells of the date and the time show that second, in local time.
bool CellsShow(const Window1& w, std::chrono::sys_seconds second)
{
    std::time_t time = WallClock::to_time_t(second);
    std::tm local {};
    localtime_r(&time, &local);
    return ShownNumber(w, { &w.Canvas1(), &w.Canvas2() }) == local.tm_hour
        && ShownNumber(w, { &w.Canvas4(), &w.Canvas5() }) == local.tm_min
        && ShownNumber(w, { &w.Canvas7(), &w.Canvas8() }) == local.tm_sec
        && ShownNumber(w, { &w.Canvas9(), &w.Canvas10(), &w.Canvas11(), &w.Canvas12() }) == local.tm_year + 1900
        && ShownNumber(w, { &w.Canvas14(), &w.Canvas15() }) == local.tm_mon + 1
        && ShownNumber(w, { &w.Canvas17(), &w.Canvas18() }) == local.tm_mday;
}

void OnTimerAction(fw::Timer& timer)
{
    WallTime ended = WallClock::now();
    auto steadyEnded = SteadyClock::now();
    Window1* window = OpenWindow();
    if (!window || &timer != &window->Timer1())
        return;
    Run& run = TheRun();
    if (!run.firstUpdateEnded)
        run.firstUpdateEnded = steadyEnded;

    // The update read the time a moment before it ended, so it may show the second before.
    Update update { ended, std::nullopt, std::nullopt, std::nullopt };
    auto now = std::chrono::floor<std::chrono::seconds>(ended);
    for (auto candidate : { now, now - 1s }) {
        if (CellsShow(*window, candidate)) {
            update.shown = candidate;
            break;
        }
    }
    run.updates.push_back(update);
    if (steadyEnded - run.mainEntered >= run.length)
        fw::Quit(0);
}

// Notes when the window is shown and when it and its seconds cell are painted: the seconds
// cell changes at every update, so its first paint after an update is when that update
// reaches the screen.
class PaintWatcher final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint && event->type() != QEvent::Show)
            return false;
        Window1* window = OpenWindow();
        if (!window)
            return false;
        Run& run = TheRun();
        auto now = SteadyClock::now();
        if (event->type() == QEvent::Show) {
            if (watched == window->Widget() && !run.windowShown)
                run.windowShown = now;
            return false;
        }
        if (watched == window->Widget() && !run.firstWindowPaint)
            run.firstWindowPaint = now;
        if (watched == window->Canvas8().Widget() && !run.updates.empty() && !run.updates.back().painted) {
            run.updates.back().painted = WallClock::now();
            if (!run.firstDigitsPainted)
                run.firstDigitsPainted = now;
        }
        return false;
    }
};

void OnAboutToBlock()
{
    Run& run = TheRun();
    if (run.updates.empty() || !run.updates.back().painted || run.updates.back().framed)
        return;
    run.updates.back().framed = WallClock::now();
    if (!run.firstDigitsFramed)
        run.firstDigitsFramed = SteadyClock::now();
}

double Milliseconds(std::chrono::nanoseconds duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The time since boot, on the clock that the kernel gives a process's start time in.
std::chrono::nanoseconds BootTime()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// How long before main() the process was launched: from the moment that the caller gives in
// BENCH_LAUNCHED_NS (nanoseconds since the epoch), or else from the process's start time,
// which the kernel keeps in clock ticks.
std::optional<double> MillisecondsBeforeMain(const Run& run)
{
    if (const char* launched = std::getenv("BENCH_LAUNCHED_NS")) {
        WallTime moment { std::chrono::nanoseconds(std::strtoll(launched, nullptr, 10)) };
        return Milliseconds(run.wallAtMain - moment);
    }
    std::ifstream file("/proc/self/stat");
    std::string line;
    std::getline(file, line);
    auto afterName = line.rfind(')');
    if (afterName == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(afterName + 2));
    std::string field;
    // Field 22, the start time, is the 20th after the name.
    for (int i = 0; i < 20 && fields >> field; ++i) { }
    if (!fields)
        return std::nullopt;
    double ticks = std::stod(field);
    double startedMs = ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return std::chrono::duration<double, std::milli>(run.bootTimeAtMain).count() - startedMs;
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double SinceMain(SteadyClock::time_point moment)
{
    return Milliseconds(moment - TheRun().mainEntered);
}

// Nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double percent)
{
    size_t rank = static_cast<size_t>(std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// What the updates of a run came to.
struct Delays {
    std::vector<double> update, paint, frame;
    // The latest updates, with the second of the minute that they showed.
    std::vector<std::pair<double, int>> latest;
    int skipped { 0 };
    int repeated { 0 };
    int unreadable { 0 };
};

Delays Measure(const Run& run)
{
    // The first update comes at once at the start, at whatever moment of its second; the
    // delays count from the second one, the first that the timer aligned.
    Delays delays;
    std::optional<std::chrono::sys_seconds> previous;
    for (size_t i = 0; i < run.updates.size(); ++i) {
        const Update& update = run.updates[i];
        if (!update.shown) {
            ++delays.unreadable;
            continue;
        }
        if (previous) {
            auto step = (*update.shown - *previous).count();
            if (step == 0)
                ++delays.repeated;
            else if (step > 1)
                delays.skipped += static_cast<int>(step - 1);
        }
        previous = update.shown;
        if (i == 0)
            continue;
        delays.update.push_back(Milliseconds(update.ended - *update.shown));
        delays.latest.emplace_back(delays.update.back(), static_cast<int>(update.shown->time_since_epoch().count() % 60));
        if (update.painted)
            delays.paint.push_back(Milliseconds(*update.painted - *update.shown));
        if (update.framed)
            delays.frame.push_back(Milliseconds(*update.framed - *update.shown));
    }
    std::sort(delays.update.begin(), delays.update.end());
    std::sort(delays.paint.begin(), delays.paint.end());
    std::sort(delays.frame.begin(), delays.frame.end());
    std::sort(delays.latest.begin(), delays.latest.end(), std::greater<>());
    return delays;
}

void PrintDelays(const char* what, const std::vector<double>& sorted)
{
    if (sorted.empty()) {
        std::printf("%-46s none\n", what);
        return;
    }
    std::printf("%-46s n=%zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, sorted.size(), Percentile(sorted, 50),
        Percentile(sorted, 99), sorted.back());
}

void Report(const std::string& loadBefore)
{
    const Run& run = TheRun();
    std::printf("platform %s, %d s asked, load average %s before and %s after\n",
        QGuiApplication::platformName().toUtf8().constData(), static_cast<int>(run.length.count()), loadBefore.c_str(),
        LoadAverage().c_str());

    auto beforeMain = MillisecondsBeforeMain(run);
    if (beforeMain)
        std::printf("%-46s %.1f ms%s\n", "launch to main():", *beforeMain,
            std::getenv("BENCH_LAUNCHED_NS") ? "" : " (from the kernel's start time, 10 ms resolution)");
    auto printSince = [](const char* what, const std::optional<SteadyClock::time_point>& moment) {
        if (moment)
            std::printf("%-46s %.1f ms after main()\n", what, SinceMain(*moment));
        else
            std::printf("%-46s never\n", what);
    };
    printSince("toolkit started:", run.runtimeReady);
    printSince("window shown (its controls made):", run.windowShown);
    printSince("first paint of the window:", run.firstWindowPaint);
    printSince("first display update ended:", run.firstUpdateEnded);
    printSince("first digits painted (seconds cell begins):", run.firstDigitsPainted);
    printSince("first frame with digits done:", run.firstDigitsFramed);

    Delays delays = Measure(run);
    std::printf("display updates: %zu\n", run.updates.size());
    PrintDelays("second change to the end of the update:", delays.update);
    std::printf("%-46s", "latest updates (second of the minute):");
    for (size_t i = 0; i < std::min<size_t>(delays.latest.size(), 3); ++i)
        std::printf(" %.3f ms (:%02d)", delays.latest[i].first, delays.latest[i].second);
    std::printf("\n");
    PrintDelays("second change to the seconds cell's paint:", delays.paint);
    PrintDelays("second change to the frame's end:", delays.frame);
    std::printf("skipped seconds: %d  repeated seconds: %d  updates whose cells disagree with the clock: %d\n",
        delays.skipped, delays.repeated, delays.unreadable);

    // One line for scripts; -1 stands for a figure that the run did not give.
    auto since = [](const std::optional<SteadyClock::time_point>& moment) { return moment ? SinceMain(*moment) : -1.0; };
    auto percentile = [&](double percent) { return delays.update.empty() ? -1.0 : Percentile(delays.update, percent); };
    std::printf("summary before_main_ms=%.1f first_update_ms=%.1f first_digits_ms=%.1f first_frame_ms=%.1f "
                "updates=%zu median_ms=%.3f p99_ms=%.3f max_ms=%.3f skipped=%d repeated=%d disagree=%d\n",
        beforeMain.value_or(-1.0), since(run.firstUpdateEnded), since(run.firstDigitsPainted),
        since(run.firstDigitsFramed), delays.update.size(), percentile(50), percentile(99), percentile(100),
        delays.skipped, delays.repeated, delays.unreadable);
}

}

int main(int argc, char** argv)
{
    Run& run = TheRun();
    run.mainEntered = SteadyClock::now();
    run.bootTimeAtMain = BootTime();
    run.wallAtMain = WallClock::now();
    std::string loadBefore = LoadAverage();
    if (argc > 1) {
        int seconds = std::atoi(argv[1]);
        if (seconds < 2) {
            std::fprintf(stderr, "usage: second_latency [SECONDS, at least 2]\n");
            return 2;
        }
        run.length = std::chrono::seconds(seconds);
    }

    std::string scratch = (std::filesystem::temp_directory_path() / "tavorine-latency-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        std::perror("second_latency: mkdtemp");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    std::string screen;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        screen = tavorine::test::UseOffscreenScreen(1920, 1080);

    fw::TestSeams::SetTimerObserver(&OnTimerAction);
    // The clock's own start-up, step by step, with the paint watcher put in once the
    // toolkit is up and before the window is made.
    fw::RuntimeInit(argc, argv);
    run.runtimeReady = SteadyClock::now();
    if (!screen.empty())
        std::remove(screen.c_str());
    PaintWatcher watcher;
    QCoreApplication::instance()->installEventFilter(&watcher);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &OnAboutToBlock);
    // Ends the run even if the timer never fires.
    QTimer::singleShot(run.length + 10s, [] { fw::Quit(3); });
    os::RegisterCarbonLibrary();
    Startup::Initialize();
    Startup::Main();
    Report(loadBefore);
    QCoreApplication::instance()->removeEventFilter(&watcher);
    fw::TestSeams::SetTimerObserver(nullptr);
    Startup::Finalize();
    int status = fw::RuntimeExit();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}
