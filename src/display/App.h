#pragma once

#include "framework/Application.h"

// The application object. It handles no application event of its own, so the
// framework's defaults apply to all of them.
class App : public fw::Application {
public:
    App();
};
