#pragma once

#include <string>

// Points Qt at its offscreen platform with one screen of the given size, so that
// windows, fonts and painting work without a display.
namespace tavorine::test {

// Gives the path of the screen description, which the caller removes once the
// toolkit has started.
std::string UseOffscreenScreen(int width, int height);

}
