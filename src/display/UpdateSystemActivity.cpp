/*
 * Passes OverallAct to the system's activity report and discards its result.
 */
#include "display/UpdateSystemActivity.h"

#include "os/Carbon.h"

namespace UpdateSystemActivity {

void UpdateSystemActivity()
{
    os::UpdateSystemActivity(os::OverallAct);
}

}
