#pragma once

#include "display/Window1Timers.h"
#include "framework/Canvas.h"
#include "framework/Graphics.h"
#include "framework/Label.h"
#include "framework/Picture.h"
#include "framework/Slider.h"
#include "framework/Window.h"

#include <array>
#include <cstdint>
#include <memory>

// The clock's one window: full screen, nearly black, eight large time cells centred in
// it and ten small date cells at its top left. Its properties hold the time cells' size,
// the opacity and the working pictures; its handlers do everything the clock does.
class Window1 : public fw::Window {
public:
    static constexpr const char* ClassName = "Window1.Window1";

    // The main window, created and opened on the first request and the same window at
    // every later one.
    static Window1& Instance();

    Window1();
    ~Window1() override;

    // Window events.
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    bool Event_KeyDown(const fw::String& key) override;
    void Event_Paint(fw::Graphics& g) override;

    // Control handlers, bound when the controls are created.
    void Canvas1_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas2_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas3_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas4_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas5_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas6_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas7_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas8_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas9_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas10_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas11_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas12_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas13_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas14_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas15_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas16_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas17_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Canvas18_Paint(fw::Canvas& sender, fw::Graphics& g);
    void Timer1_Action(fw::Timer& sender);
    void Timer2_Action(fw::Timer& sender);
    void Slider1_ValueChanged(fw::Slider& sender);

    // The controls, by name.
    fw::Canvas& Canvas1() const { return Control<fw::Canvas>("Canvas1"); }
    fw::Canvas& Canvas2() const { return Control<fw::Canvas>("Canvas2"); }
    fw::Canvas& Canvas3() const { return Control<fw::Canvas>("Canvas3"); }
    fw::Canvas& Canvas4() const { return Control<fw::Canvas>("Canvas4"); }
    fw::Canvas& Canvas5() const { return Control<fw::Canvas>("Canvas5"); }
    fw::Canvas& Canvas6() const { return Control<fw::Canvas>("Canvas6"); }
    fw::Canvas& Canvas7() const { return Control<fw::Canvas>("Canvas7"); }
    fw::Canvas& Canvas8() const { return Control<fw::Canvas>("Canvas8"); }
    fw::Canvas& Canvas9() const { return Control<fw::Canvas>("Canvas9"); }
    fw::Canvas& Canvas10() const { return Control<fw::Canvas>("Canvas10"); }
    fw::Canvas& Canvas11() const { return Control<fw::Canvas>("Canvas11"); }
    fw::Canvas& Canvas12() const { return Control<fw::Canvas>("Canvas12"); }
    fw::Canvas& Canvas13() const { return Control<fw::Canvas>("Canvas13"); }
    fw::Canvas& Canvas14() const { return Control<fw::Canvas>("Canvas14"); }
    fw::Canvas& Canvas15() const { return Control<fw::Canvas>("Canvas15"); }
    fw::Canvas& Canvas16() const { return Control<fw::Canvas>("Canvas16"); }
    fw::Canvas& Canvas17() const { return Control<fw::Canvas>("Canvas17"); }
    fw::Canvas& Canvas18() const { return Control<fw::Canvas>("Canvas18"); }
    fw::Timer& Timer1() const { return Control<fw::Timer>("Timer1"); }
    fw::Timer& Timer2() const { return Control<fw::Timer>("Timer2"); }
    fw::Slider& Slider1() const { return Control<fw::Slider>("Slider1"); }
    fw::Label& lblAuthour() const { return Control<fw::Label>("lblAuthour"); }
    // The eight time cells in their order across the row.
    std::array<fw::Canvas*, 8> TimeCells() const
    {
        return { &Canvas1(), &Canvas2(), &Canvas3(), &Canvas4(), &Canvas5(), &Canvas6(), &Canvas7(), &Canvas8() };
    }

    // The time cells' size in pixels, and the opacity on the slider's 0 to 100 scale.
    int32_t CANVAS_WIDTH { 80 };
    float WINDOW_OPACITY { 0 };
    int32_t CANVAS_HEIGHT { 120 };

    // The working picture of a digit (0 to 9), or of a separator state (10 lit, 11 dimmed).
    const std::shared_ptr<fw::Picture>& WorkingPicture(int number) const;

    // Places the eight time cells side by side in the middle of the window.
    void CentreTimeRow();
    // Gives the eight time cells the size CANVAS_WIDTH x CANVAS_HEIGHT.
    void SizeTimeCells();

protected:
    std::shared_ptr<fw::Picture> p1, p2, p3, p4, p5, p6, p7, p8, p9;
    std::shared_ptr<fw::Picture> p0;
    std::shared_ptr<fw::Picture> p10;
    std::shared_ptr<fw::Picture> p11;

private:
    void CreateControls0();
    void PrepareWorkingPictures();
    void PaintCell(fw::Canvas& sender, fw::Graphics& g);
    void ShowDigit(fw::Canvas& cell, const fw::String& character, int highestDigit);
    void AlternateSeparators(const fw::String& onesCharacter);
    void SaveSettingsAndQuit();
};
