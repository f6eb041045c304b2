/*
 * Writes a one-screen description for Qt's offscreen platform to a file named by process id, then
 * points QT_QPA_PLATFORM at it.
 */
#include "support/Offscreen.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tavorine::test {

std::string UseOffscreenScreen(int width, int height)
{
    std::string path = "/tmp/tavorine-offscreen-" + std::to_string(getpid()) + ".json";
    std::ofstream(path) << "{ \"screens\": [ { \"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": " << width
                        << ", \"height\": " << height << ", \"logicalDpiX\": 96, \"logicalDpiY\": 96 } ] }\n";
    std::string platform = "offscreen:configfile=" + path;
    // This overwrites any platform already set, and takes effect only if it runs before the
    // application object is made.
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    return path;
}

}
