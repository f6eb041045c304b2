/*
 * Defines the application object's constructor, which adds nothing to the framework's defaults.
 */
#include "display/App.h"

App::App() = default;
