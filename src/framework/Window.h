#pragma once

#include "Color.h"
#include "Exceptions.h"
#include "PaneChild.h"
#include "String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace fw {

class Graphics;

// The operating system's handle of a window, opaque to the program.
using WindowHandle = void*;

// A top-level window. A subclass gives its design values in Layout, creates its
// controls in CreateControls, and reacts to the window's events by overriding the
// Event_ methods. The window owns its controls and timers for its whole life.
class Window {
public:
    Window();
    virtual ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Constructs the window: raises Layout, then CreateControls, then shows the window
    // as its design values say, then raises Open.
    void Constructor();

    virtual void Layout() { }
    virtual void CreateControls() { }
    virtual void Event_Open() { }
    // The characters that a key typed, one key at a time, as the installed KeyTranslator
    // reads them when there is one; keys that type nothing (Shift alone, arrows) are not
    // passed, and Esc arrives as U+001B. True tells the framework the key was handled.
    virtual bool Event_KeyDown(const String&) { return false; }
    virtual void Event_Paint(Graphics&) { }

    // The window's current size: the screen's once a full-screen window is shown.
    int32_t Width() const;
    int32_t Height() const;
    void SetWidth(int32_t);
    void SetHeight(int32_t);

    // Design values. A full-screen window covers its screen without a frame, so the frame
    // code, the title-bar buttons, the size bounds and the menu bar matter only to a window
    // that is not full screen; placement, composite, live resize and the Mac procedure id
    // are stored only. Frames 4 and 5 (plain and shadowed box) have no title bar. A close
    // request from the desktop ends the event loop as Quit(0) does; the window stays.
    int32_t Placement { 0 };
    int32_t MinWidth { 64 };
    int32_t MinHeight { 64 };
    int32_t MaxWidth { 32000 };
    int32_t MaxHeight { 32000 };
    int32_t Frame { 0 };
    bool Composite { false };
    bool HasBackColor { false };
    bool MenuBarVisible { true };
    bool CloseButton { true };
    bool Resizeable { true };
    bool LiveResize { true };
    bool MaximizeButton { true };
    bool MinimizeButton { true };
    int32_t MacProcId { 0 };
    Color BackColor() const { return m_backColor; }
    void SetBackColor(Color);
    const String& Title() const { return m_title; }
    void SetTitle(const String&);
    bool Visible { true };
    bool FullScreen { false };

    WindowHandle Handle() const;

    // Adopts a control or timer under its name and gives it this window. A second child
    // under a name already taken is adopted, but the name keeps finding the first.
    void AddControl(const String& name, std::unique_ptr<PaneChild> child);
    // The child of that name, or nullptr.
    PaneChild* ControlByName(const String& name) const;
    size_t ControlCount() const { return m_children.size(); }

    // The child of that name, checked to be a T: a missing child raises
    // NilObjectException, one of another class IllegalCastException.
    template<typename T>
    T& Control(const String& name) const
    {
        PaneChild* child = ControlByName(name);
        if (!child)
            throw NilObjectException("The window has no control named \"" + name.ToUtf8() + "\".");
        auto* typed = dynamic_cast<T*>(child);
        if (!typed)
            throw IllegalCastException("The control \"" + name.ToUtf8() + "\" is not of the class asked for.");
        return *typed;
    }

    QWidget* Widget() const { return m_widget.get(); }

private:
    void ApplyDesign();

    std::unique_ptr<QWidget> m_widget;
    std::vector<std::unique_ptr<PaneChild>> m_children;
    std::map<std::u32string, PaneChild*> m_byName;
    Color m_backColor {};
    String m_title;
    int32_t m_width { 0 };
    int32_t m_height { 0 };
};

}
