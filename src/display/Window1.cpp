/*
 * Builds and runs the clock's full-screen window. A table of eighteen canvases, two timers, a
 * hidden slider and a credit label are created in a fixed order, and every canvas paints its
 * backdrop picture stretched to its own size. On open, the cell size and opacity are read from a
 * settings file in the Preferences folder, and twelve working pictures are copied from the digit
 * and separator resources. Each Timer1 tick recentres the time row, gives each digit cell the
 * picture for the current date and time, and swaps the two separators; Timer2 reports user
 * activity. Keys resize the time cells and step the opacity, and CANVAS_WIDTH, CANVAS_HEIGHT and
 * WINDOW_OPACITY carry that state from loading through key handling to saving.
 */
#include "display/Window1.h"

#include "display/Pictures.h"
#include "display/SetkeyScript.h"
#include "display/UpdateSystemActivity.h"
#include "display/WindowExtensions.h"
#include "framework/Date.h"
#include "framework/FolderItem.h"
#include "framework/MsgBox.h"
#include "framework/Numbers.h"
#include "framework/Runtime.h"
#include "framework/SpecialFolder.h"
#include "framework/System.h"
#include "framework/TextFunctions.h"
#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"
#include "settings/FileStream.h"

#include <array>
#include <limits>

namespace {

// SettingsFile appends this name directly to the Preferences folder's absolute path; Event_Open
// reads the file and SaveSettingsAndQuit rewrites it.
constexpr const char* SettingsFileName = "Tavorine.plist";

using PaintHandler = void (Window1::*)(fw::Canvas&, fw::Graphics&);
using PictureLoader = std::shared_ptr<fw::Picture> (*)();

// One canvas's design: its control name, its bounds and tab index, the paint handler bound to it,
// and an optional loader for its first backdrop.
struct CellDesign {
    const char* name;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    // Tab indexes 8 and 9 go to the slider and the label.
    int32_t tabIndex;
    PaintHandler paint;
    // Called once, when the cell is made. A nullptr leaves the cell without a backdrop, so
    // PaintCell draws nothing there until Timer1 gives it a digit.
    PictureLoader backdrop;
};

// The cells in the order the window creates them; the timers, the slider and the label
// are created between them (see CreateControls0).
constexpr std::array<CellDesign, 18> Cells { {
    { "Canvas1", 10, 140, 80, 120, 0, &Window1::Canvas1_Paint, nullptr },
    { "Canvas2", 91, 140, 80, 120, 1, &Window1::Canvas2_Paint, nullptr },
    { "Canvas4", 253, 140, 80, 120, 3, &Window1::Canvas4_Paint, nullptr },
    { "Canvas5", 334, 140, 80, 120, 4, &Window1::Canvas5_Paint, nullptr },
    { "Canvas7", 496, 140, 80, 120, 6, &Window1::Canvas7_Paint, nullptr },
    { "Canvas8", 576, 140, 80, 120, 7, &Window1::Canvas8_Paint, nullptr },
    { "Canvas3", 172, 140, 80, 120, 10, &Window1::Canvas3_Paint, &pngColon2 },
    { "Canvas6", 415, 140, 80, 120, 11, &Window1::Canvas6_Paint, &pngColon2 },
    { "Canvas9", 30, 20, 24, 36, 12, &Window1::Canvas9_Paint, nullptr },
    { "Canvas10", 55, 20, 24, 36, 13, &Window1::Canvas10_Paint, nullptr },
    { "Canvas11", 80, 20, 24, 36, 14, &Window1::Canvas11_Paint, nullptr },
    { "Canvas12", 105, 20, 24, 36, 15, &Window1::Canvas12_Paint, nullptr },
    { "Canvas13", 130, 20, 24, 36, 16, &Window1::Canvas13_Paint, &pngPeriod },
    { "Canvas14", 155, 20, 24, 36, 17, &Window1::Canvas14_Paint, nullptr },
    { "Canvas15", 180, 20, 24, 36, 18, &Window1::Canvas15_Paint, nullptr },
    { "Canvas16", 205, 20, 24, 36, 19, &Window1::Canvas16_Paint, &pngPeriod },
    { "Canvas17", 230, 20, 24, 36, 20, &Window1::Canvas17_Paint, nullptr },
    { "Canvas18", 255, 20, 24, 36, 21, &Window1::Canvas18_Paint, nullptr },
} };

// The design values that every control on the window has, besides its own.
void Place(fw::RectControl& control, int32_t left, int32_t top, int32_t width, int32_t height, int32_t tabIndex)
{
    control.SetIndex(std::numeric_limits<int32_t>::min());
    control.TabPanelIndex = 0;
    control.SetLeft(left);
    control.SetTop(top);
    control.SetWidth(width);
    control.SetHeight(height);
    control.TabIndex = tabIndex;
    control.AutoDeactivate = true;
    control.HelpTag = "";
}

void AddCell(Window1& window, const CellDesign& design)
{
    // The window takes ownership of the canvas under its name, and the cell is then fetched back
    // by that name, the same lookup the header's CanvasN accessors use.
    window.AddControl(design.name, std::make_unique<fw::Canvas>());
    auto& cell = window.Control<fw::Canvas>(design.name);
    // Only Canvas3, Canvas6, Canvas13 and Canvas16 have a loader. AlternateSeparators replaces the
    // colon backdrops of Canvas3 and Canvas6 every tick, while the period backdrops keep their
    // first picture.
    if (design.backdrop)
        cell.SetBackdrop(design.backdrop());
    Place(cell, design.left, design.top, design.width, design.height, design.tabIndex);
    cell.LockLeft = false;
    // Only the top is locked; CentreTimeRow sets the time cells' left and top itself anyway.
    cell.LockTop = true;
    cell.LockRight = false;
    cell.LockBottom = false;
    cell.TabStop = true;
    cell.SetVisible(true);
    cell.SetEnabled(true);
    cell.UseFocusRing = true;
    cell.AcceptFocus = false;
    cell.AcceptTabs = false;
    cell.DoubleBuffer = false;
    cell.EraseBackground = true;
    // Every handler is bound to this window, and all eighteen forward to PaintCell with the canvas
    // as sender.
    cell.Paint.Bind(&window, design.paint);
}

template<typename TimerClass>
void AddTimer(Window1& window, const char* name, int32_t period, void (Window1::*action)(fw::Timer&))
{
    window.AddControl(name, std::make_unique<TimerClass>());
    // The timer is created as its own class but fetched as fw::Timer, which both Window1Timer
    // classes derive from.
    auto& timer = window.Control<fw::Timer>(name);
    timer.SetMode(2);
    timer.SetPeriod(period);
    timer.Action.Bind(&window, action);
}

// Resolves the settings file without opening it. A missing Preferences folder and an unnamed file
// both raise NilObjectException, which neither caller shown here catches.
std::shared_ptr<fw::FolderItem> SettingsFile()
{
    auto preferences = fw::SpecialFolder::Preferences();
    if (!preferences)
        throw fw::NilObjectException("The Preferences folder could not be found.");
    auto file = fw::GetFolderItem(preferences->AbsolutePath() + SettingsFileName, 0);
    if (!file)
        throw fw::NilObjectException("The settings file could not be named.");
    return file;
}

}

Window1& Window1::Instance()
{
    // The framework keeps one implicit window per class name. If a window of another type is
    // registered under this name, the call raises IllegalCastException instead of replacing it.
    if (auto* existing = fw::GetImplicitWindow(ClassName)) {
        auto* window = dynamic_cast<Window1*>(existing);
        if (!window)
            throw fw::IllegalCastException("The main window is not a Window1.");
        return *window;
    }
    auto created = std::make_unique<Window1>();
    Window1& window = *created;
    // The window is registered before Constructor runs, so any Instance call made during
    // construction returns this window instead of building a second one. Event_Paint calls
    // Instance on every paint.
    fw::SetImplicitWindow(ClassName, std::move(created));
    window.Constructor();
    return window;
}

Window1::Window1() = default;

Window1::~Window1() = default;

void Window1::Layout()
{
    Placement = 0;
    // This is the design size. FullScreen is also set, so the running Width and Height, which
    // CentreTimeRow and Event_Paint read, need not be 689 by 359.
    SetWidth(689);
    SetHeight(359);
    MinWidth = 64;
    MinHeight = 64;
    MaxWidth = 32000;
    MaxHeight = 32000;
    Frame = 4;
    Composite = false;
    HasBackColor = true;
    SetBackColor(fw::RGB(2, 0, 0));
    SetTitle("Tavorine");
    Visible = true;
    FullScreen = true;
    MenuBarVisible = false;
    CloseButton = false;
    Resizeable = false;
    LiveResize = false;
    MaximizeButton = false;
    MinimizeButton = false;
    MacProcId = 0;
}

void Window1::CreateControls()
{
    CreateControls0();
}

void Window1::CreateControls0()
{
    AddCell(*this, Cells[0]);
    // Cells[0] to Cells[5] are the six hour, minute and second digit cells. From Cells[6] on come
    // the two separators and then the ten date cells.
    AddTimer<Window1Timer1>(*this, "Timer1", 1000, &Window1::Timer1_Action);
    for (size_t i = 1; i <= 5; ++i)
        AddCell(*this, Cells[i]);
    AddTimer<Window1Timer2>(*this, "Timer2", 25000, &Window1::Timer2_Action);

    AddControl("Slider1", std::make_unique<fw::Slider>());
    auto& slider = Slider1();
    Place(slider, 459, 46, 155, 16, 8);
    slider.TabStop = true;
    slider.SetEnabled(true);
    // The slider stays hidden. Only Event_Open and the opacity keys in Event_KeyDown change its
    // value.
    slider.SetVisible(false);
    slider.SetMinimum(0);
    slider.SetValue(100);
    slider.SetMaximum(100);
    slider.LineStep = 1;
    slider.PageStep = 20;
    slider.LiveScroll = true;
    slider.TickStyle = 0;
    // Slider1_ValueChanged turns the slider's value into the window's opacity.
    slider.ValueChanged.Bind(this, &Window1::Slider1_ValueChanged);

    AddControl("lblAuthour", std::make_unique<fw::Label>());
    auto& label = lblAuthour();
    label.TextUnit = 0;
    // The label's position here is provisional: Event_Paint moves it to the bottom centre on every
    // paint.
    Place(label, 357, 14, 208, 20, 9);
    label.SetText("Tavorine desktop clock");
    label.SetTextAlign(1);
    label.SetTextColor(fw::RGB(255, 128, 0));
    label.MultiLine = false;
    label.SetEnabled(true);
    label.SetVisible(true);
    label.Selectable = false;
    label.Transparent = false;
    label.SetTextFont("System");
    label.SetBold(false);
    label.SetItalic(false);
    label.SetUnderline(false);

    for (size_t i = 6; i < Cells.size(); ++i)
        AddCell(*this, Cells[i]);
}

const std::shared_ptr<fw::Picture>& Window1::WorkingPicture(int number) const
{
    // A table of member pointers lets an index select one of the twelve separately declared
    // fields. The table is the same for every window, so it is built only once.
    static const std::array<std::shared_ptr<fw::Picture> Window1::*, 12> pictures {
        &Window1::p0, &Window1::p1, &Window1::p2, &Window1::p3, &Window1::p4, &Window1::p5,
        &Window1::p6, &Window1::p7, &Window1::p8, &Window1::p9, &Window1::p10, &Window1::p11
    };
    // at() throws std::out_of_range for any number outside 0 to 11. A negative number such as -1
    // becomes a huge size_t and is rejected the same way.
    return this->*pictures.at(static_cast<size_t>(number));
}

void Window1::PrepareWorkingPictures()
{
    // Source i feeds working picture i: indexes 0 to 9 are the digits, 10 is pngColon and 11 is
    // pngColon2, matching WorkingPicture's numbering.
    static constexpr std::array<PictureLoader, 12> sources {
        &png0, &png1, &png2, &png3, &png4, &png5, &png6, &png7, &png8, &png9, &pngColon, &pngColon2
    };
    std::array<std::shared_ptr<fw::Picture>*, 12> working {
        &p0, &p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9, &p10, &p11
    };
    // All twelve are created before any is drawn, so a missing source leaves the ones
    // before it blank and the rest nil.
    for (size_t i = 0; i < sources.size(); ++i) {
        // Each loader is called twice: once here to get its size and once more in the second loop
        // to draw it.
        auto source = sources[i]();
        if (!source)
            throw fw::NilObjectException("A digit picture could not be loaded from the resources folder.");
        *working[i] = std::make_shared<fw::Picture>(source->Width(), source->Height(), 32);
    }
    for (size_t i = 0; i < sources.size(); ++i)
        (*working[i])->Graphics().DrawPicture(*sources[i](), 0, 0);
}

void Window1::Event_Open()
{
    SetkeyScript::SetKeyScript(-17);
    // With no settings file the slider starts at 100; a file read below may lower it.
    Slider1().SetValue(100);
    fw::Cursors::Hide();
    // Only Canvas1 gets the default 80 by 120 size here. CentreTimeRow measures the whole row from
    // Canvas1, and SizeTimeCells runs only after a file read or a key press.
    Canvas1().SetWidth(CANVAS_WIDTH);
    Canvas1().SetHeight(CANVAS_HEIGHT);

    auto file = SettingsFile();
    // Without a settings file the defaults stay, and nothing is written until the user quits.
    if (file->Exists()) {
        FileStream settings;
        auto stream = file->OpenAsTextFile();
        // A file that cannot be opened is reported but is not fatal: the defaults stay and the
        // working pictures are still prepared.
        if (!stream) {
            fw::Beep();
            fw::MsgBox("There was an error loading the file.");
        } else {
            settings.parseData(stream->ReadAll());
            stream->Close();
            // Keys 1 to 3 are the same keys that SaveSettingsAndQuit writes: width, height, then
            // opacity.
            CANVAS_WIDTH = settings.readInteger(1);
            CANVAS_HEIGHT = settings.readInteger(2);
            WINDOW_OPACITY = static_cast<float>(settings.readInteger(3));
            // Opacity is held to the 10 to 100 range that the opacity keys also keep. A stored 5
            // or 0 becomes 100, not 10.
            if (WINDOW_OPACITY < 10 || WINDOW_OPACITY > 100)
                WINDOW_OPACITY = 100;
            // Gives all eight time cells the loaded size before the first tick centres them.
            SizeTimeCells();
            Slider1().SetValue(fw::RuntimeCvtReal32ToSInt32(WINDOW_OPACITY));
            settings.close();
        }
    }
    // This runs on every open, whether or not a settings file exists; a missing resource throws
    // from here.
    PrepareWorkingPictures();
}

void Window1::SizeTimeCells()
{
    auto cells = TimeCells();
    for (auto* cell : cells)
        cell->SetWidth(CANVAS_WIDTH);
    for (auto* cell : cells)
        cell->SetHeight(CANVAS_HEIGHT);
}

void Window1::CentreTimeRow()
{
    auto cells = TimeCells();
    // The top is the window's middle less half a cell: a window 1080 high with cells 120 high
    // gives 540 - 60 = 480.
    double windowHeight = fw::RuntimeCvtSInt32ToReal64(Height());
    double cellHeight = fw::RuntimeCvtSInt32ToReal64(Canvas1().Height());
    int32_t top = fw::RuntimeCvtReal64ToSInt32(windowHeight / 2.0 - cellHeight / 2.0);
    for (auto* cell : cells)
        cell->SetTop(top);

    // Eight times a cell's width may leave the Int32 range for a size from a hand-made
    // settings file; the product is taken as a Double, where it is exact.
    double windowWidth = fw::RuntimeCvtSInt32ToReal64(Width());
    double rowWidth = 8.0 * fw::RuntimeCvtSInt32ToReal64(Canvas1().Width());
    // Canvas1's width stands for every cell, which holds because SizeTimeCells sizes all eight
    // alike. A window 1920 wide with cells 80 wide gives 960 - 320 = 640 for the first cell.
    cells[0]->SetLeft(fw::RuntimeCvtReal64ToSInt32(windowWidth / 2.0 - rowWidth / 2.0));
    // Each later cell starts where the one before it ends (640, 720, 800, and so on), so the row
    // has no gaps.
    for (size_t k = 1; k < cells.size(); ++k)
        cells[k]->SetLeft(fw::SaturatingAdd(cells[k - 1]->Left(), cells[k - 1]->Width()));
}

namespace {

// Where a digit cell takes its character from: its field of the moment, written with
// leading zeros to the mask's length, and the character at position (0 is the last).
struct DigitRow {
    const char* cell;
    int32_t (fw::Date::*field)() const;
    const char* mask;
    int32_t position;
    // This is the largest digit the cell accepts; ShowDigit ignores any other character. For
    // example, the hour's tens cell accepts up to 2.
    int highestDigit;
};

// These are all the time digits except the seconds' ones digit. Timer1_Action handles that digit
// separately because it also drives the separators. For hour 7 the text is "07": Canvas1 takes
// position 1 and Canvas2 takes position 0, the "7".
constexpr DigitRow TimeRows[] {
    { "Canvas1", &fw::Date::Hour, "00", 1, 2 },
    { "Canvas2", &fw::Date::Hour, "00", 0, 9 },
    { "Canvas4", &fw::Date::Minute, "00", 1, 5 },
    { "Canvas5", &fw::Date::Minute, "00", 0, 9 },
    { "Canvas7", &fw::Date::Second, "00", 1, 5 },
};

// The year's four digits come from positions 1 to 4 of its four-character text, followed by the
// month and day digits. Canvas13 and Canvas16 are not listed, so they keep the period backdrop
// they were created with.
constexpr DigitRow DateRows[] {
    { "Canvas9", &fw::Date::Year, "0000", 1, 9 },
    { "Canvas10", &fw::Date::Year, "0000", 2, 9 },
    { "Canvas11", &fw::Date::Year, "0000", 3, 9 },
    { "Canvas12", &fw::Date::Year, "0000", 4, 9 },
    { "Canvas14", &fw::Date::Month, "00", 1, 1 },
    { "Canvas15", &fw::Date::Month, "00", 2, 9 },
    { "Canvas17", &fw::Date::Day, "00", 1, 3 },
    { "Canvas18", &fw::Date::Day, "00", 2, 9 },
};

fw::String DigitCharacter(const fw::Date& now, const DigitRow& row)
{
    // The field goes through a Double and the row's mask, so leading zeros pad it to the mask's
    // length: month 3 with "00" gives "03".
    fw::String text = fw::Format(fw::RuntimeCvtSInt32ToReal64((now.*row.field)()), row.mask);
    return row.position == 0 ? fw::Right(text, 1) : fw::Mid(text, row.position, 1);
}

}

void Window1::ShowDigit(fw::Canvas& cell, const fw::String& character, int highestDigit)
{
    // A character that is none of the cell's digits leaves the cell as it was.
    for (int digit = 0; digit <= highestDigit; ++digit) {
        // The digit is compared as text, so the picture index equals the digit: "7" shows
        // WorkingPicture(7). With highestDigit 5, "7" matches nothing and the cell keeps its last
        // picture.
        if (character == fw::Str(digit)) {
            cell.SetBackdrop(WorkingPicture(digit));
            return;
        }
    }
}

void Window1::AlternateSeparators(const fw::String& onesCharacter)
{
    // Takes the numeric value of the seconds' ones character modulo 2: "4" gives 0 and "7" gives
    // 1.
    int32_t parity = fw::RuntimeCvtReal64ToSInt32(fw::Val(onesCharacter)) % 2;
    if (parity == 0) {
        // Even seconds show the lit picture on Canvas3 and the dimmed one on Canvas6. Odd seconds
        // swap them, so the two separators alternate every second.
        Canvas3().SetBackdrop(p10);
        Canvas6().SetBackdrop(p11);
    } else {
        Canvas6().SetBackdrop(p10);
        Canvas3().SetBackdrop(p11);
    }
}

void Window1::Timer1_Action(fw::Timer&)
{
    // The date is read once per tick, so every cell shows the same moment even if the second turns
    // during the update.
    fw::Date now;
    // Recentring on every tick keeps the row centred after any change of size.
    CentreTimeRow();
    for (const auto& row : TimeRows)
        ShowDigit(Control<fw::Canvas>(row.cell), DigitCharacter(now, row), row.highestDigit);
    // The seconds' ones digit is derived the same way DigitCharacter derives position 0. It feeds
    // both the separators and Canvas8.
    fw::String secondOnes = fw::Right(fw::Format(fw::RuntimeCvtSInt32ToReal64(now.Second()), "00"), 1);
    AlternateSeparators(secondOnes);
    ShowDigit(Canvas8(), secondOnes, 9);
    for (const auto& row : DateRows)
        ShowDigit(Control<fw::Canvas>(row.cell), DigitCharacter(now, row), row.highestDigit);
}

void Window1::Timer2_Action(fw::Timer&)
{
    UpdateSystemActivity::UpdateSystemActivity();
}

void Window1::PaintCell(fw::Canvas& sender, fw::Graphics& g)
{
    const auto& picture = sender.Backdrop();
    // A cell with no backdrop draws nothing, and the window's colour shows through, because
    // CanvasWidget has no background of its own.
    if (!picture)
        return;
    // The whole picture is stretched to the cell's present size: a 40 by 60 picture in an 80 by
    // 120 cell is drawn at twice its size.
    g.DrawPicture(*picture, 0, 0, sender.Width(), sender.Height(), 0, 0, picture->Width(), picture->Height());
}

// Each canvas has its own handler, and all of them forward to PaintCell, because a Canvas never
// draws its backdrop itself.
void Window1::Canvas1_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas2_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas3_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas4_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas5_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas6_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas7_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas8_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas9_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas10_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas11_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas12_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas13_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas14_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas15_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas16_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas17_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }
void Window1::Canvas18_Paint(fw::Canvas& sender, fw::Graphics& g) { PaintCell(sender, g); }

void Window1::Event_Paint(fw::Graphics&)
{
    // The credit line stands centred at the bottom, one label height above the edge.
    Window1& window = Instance();
    auto& label = lblAuthour();
    // The top is the window height less two label heights: 359 and 20 give 319, which puts the
    // label's bottom at 339.
    label.SetTop(fw::SaturatingAdd(window.Height(), fw::SaturatingMultiply(-2, label.Height())));
    double windowWidth = fw::RuntimeCvtSInt32ToReal64(window.Width());
    double labelWidth = fw::RuntimeCvtSInt32ToReal64(label.Width());
    // Centres the label across the window's width.
    label.SetLeft(fw::RuntimeCvtReal64ToSInt32(windowWidth / 2.0 - labelWidth / 2.0));
}

void Window1::Slider1_ValueChanged(fw::Slider& sender)
{
    // Computes Value over Maximum as a fraction: 50 of 100 gives 0.5.
    float ratio = static_cast<float>(fw::RuntimeCvtSInt32ToReal64(sender.Value()) / fw::RuntimeCvtSInt32ToReal64(sender.Maximum()));
    // The fraction is never allowed below 0.1: a value of 5 gives 0.05, which is raised to 0.1.
    float alpha = static_cast<float>(fw::Max(0.1, static_cast<double>(ratio)));
    WindowExtensions::Opacity(this, alpha);
}

bool Window1::Event_KeyDown(const fw::String& key)
{
    // The cursor, hidden since Event_Open, is shown for the message box and hidden again
    // afterwards. A result of 1 saves the settings and quits.
    if (key == fw::Chr(27)) {
        fw::Cursors::Show();
        if (fw::MsgBox("終了しますか？", 33, "確認") == 1)
            SaveSettingsAndQuit();
        fw::Cursors::Hide();
    }

    // The growth saturates at the Int32 limit, so a huge size from a settings file
    // stays a huge size instead of wrapping round.
    if (key == fw::Chr(43) || key == fw::Chr(64)) {
        // Each grow key adds 12 to the height and 8 to the width, keeping the 120 by 80 default's
        // proportion.
        CANVAS_HEIGHT = fw::SaturatingAdd(CANVAS_HEIGHT, 12);
        CANVAS_WIDTH = fw::SaturatingAdd(CANVAS_WIDTH, 8);
    } else if (key == fw::Chr(45) || key == fw::Chr(58)) {
        // Shrinking stops at 12 by 8. From 120 by 80, nine presses reach 12 by 8, and further
        // presses keep it there.
        if (CANVAS_HEIGHT > 12) {
            CANVAS_HEIGHT = fw::SaturatingAdd(CANVAS_HEIGHT, -12);
            CANVAS_WIDTH = fw::SaturatingAdd(CANVAS_WIDTH, -8);
        } else {
            CANVAS_HEIGHT = 12;
            CANVAS_WIDTH = 8;
        }
    }

    // Sizing and centring run after every key, whether or not the key changed anything.
    SizeTimeCells();
    CentreTimeRow();

    auto& slider = Slider1();
    if (key == fw::Chr(80) || key == fw::Chr(112)) {
        // Steps up by 5, to at most 100: 85 becomes 90, and 90 becomes 100.
        slider.SetValue(slider.Value() >= 90 ? 100 : slider.Value() + 5);
    } else if (key == fw::Chr(59)) {
        // Steps down by 5, to at least 10: 25 becomes 20, and 20 becomes 10.
        slider.SetValue(slider.Value() <= 20 ? 10 : slider.Value() - 5);
    }

    // WINDOW_OPACITY follows the slider after every key; it is the value that SaveSettingsAndQuit
    // writes as key 3.
    WINDOW_OPACITY = static_cast<float>(fw::RuntimeCvtSInt32ToReal64(slider.Value()));
    return false;
}

void Window1::SaveSettingsAndQuit()
{
    FileStream settings;
    // Keys 1 to 3 match the readInteger calls in Event_Open.
    settings.writeInteger(1, CANVAS_WIDTH);
    settings.writeInteger(2, CANVAS_HEIGHT);
    settings.writeInteger(3, fw::RuntimeCvtReal32ToSInt32(WINDOW_OPACITY));

    // The file is replaced as a whole: the old settings stay until the new text is on
    // disk. When that fails the user is told that the settings were not kept, and the
    // clock still quits as asked.
    auto stream = SettingsFile()->CreateTextFile();
    bool saved = false;
    if (stream) {
        stream->Write(settings.getData());
        // Success is taken from Close, so a write that fails to finish is reported as well.
        saved = stream->Close();
    }
    if (!saved) {
        fw::Beep();
        fw::MsgBox("There was an error creating the file.");
    }
    settings.close();
    fw::Quit(0);
}
