#pragma once

#include "String.h"

#include <cstdint>

namespace fw {

class Window;

// Anything that a window holds by name: its controls and its timers. The window sets
// the name and the owner when it adopts the child; the owner is not owned.
class PaneChild {
public:
    virtual ~PaneChild() = default;

    const String& Name() const { return m_name; }
    fw::Window* Window() const { return m_window; }
    int32_t Index() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

protected:
    // Called once the child has a window; controls create their widget here.
    virtual void Attached() { }

private:
    friend class fw::Window;
    String m_name;
    fw::Window* m_window { nullptr };
    int32_t m_index { 0 };
};

}
