#pragma once

#include <cstdint>

namespace SetkeyScript {

// Switches the keyboard to the given script; the clock asks for the Roman script
// (-17) so that its command keys arrive as the characters printed on them.
void SetKeyScript(int32_t code);

}
