/*
 * Only smKeyRoman acts: it makes or renews the application's keyboard group hold.
 */
#include "os/Carbon.h"
#include "os/KeyboardGroupLock.h"

namespace os {

void KeyScript(int32_t code)
{
    if (code == smKeyRoman)
        KeyboardGroupLock::HoldForApplication();
}

}
