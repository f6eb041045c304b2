#pragma once

#include <cstdint>
#include <functional>

namespace os {

// Watches the activity reports that UpdateSystemActivity makes: the observer is called
// with the activity code of each call, on the caller's thread, before the report goes
// out. Tests use it to count reports; nullptr removes it.
using ActivityReportObserver = std::function<void(uint8_t activity)>;
void SetActivityReportObserver(ActivityReportObserver observer);

}
