/*
 * Constructing an Application calls the test seams' observer hook, when one is set.
 */
#include "Application.h"

#include "TestSeams.h"

namespace fw {

Application::Application()
{
    if (const auto& observer = TestSeams::ApplicationObserverHook())
        observer();
}

}
