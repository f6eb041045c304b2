#pragma once

#include "String.h"

#include <cstdint>
#include <optional>

namespace fw {

// Reads a pressed key in place of the toolkit. The toolkit types each key in the layout
// that the display server has active when the key arrives; a platform layer that wants
// the keys in a layout of its own choice (one that types Latin letters, even after others
// move the keyboard away from it) installs a translator so that the program's windows get
// the keys as that layer reads them.
class KeyTranslator {
public:
    virtual ~KeyTranslator() = default;

    // The characters that the key types, from the native key code and modifier state of
    // its press (on X11 the event's key code and state): empty for a key that types
    // nothing, nullopt to leave the key to the toolkit.
    virtual std::optional<String> Translate(uint32_t keyCode, uint32_t modifiers) const = 0;

    // Every window's KeyDown text comes from the installed translator, until another one
    // or nullptr (the toolkit's own text) is installed. The caller keeps the translator
    // and uninstalls it before it goes; only the user-interface thread may call these.
    static void Install(KeyTranslator*);
    static KeyTranslator* Installed();
};

}
