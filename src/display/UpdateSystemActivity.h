#pragma once

namespace UpdateSystemActivity {

// Reports overall user activity, so that the screen does not blank while the clock is
// on. Its result is of no use to the clock and is dropped.
void UpdateSystemActivity();

}
