/*
 * Passes a keyboard script code straight through to the Carbon layer.
 */
#include "display/SetkeyScript.h"

#include "os/Carbon.h"

namespace SetkeyScript {

void SetKeyScript(int32_t code)
{
    os::KeyScript(code);
}

}
