#pragma once

namespace fw {

// The desktop's bell.
void Beep();

// The mouse pointer over the program's windows. Hiding it twice, or showing it twice,
// is the same as doing it once; every call is still logged for the tests.
namespace Cursors {
void Hide();
void Show();
bool Hidden();
}

}
