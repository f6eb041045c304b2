/*
 * Program entry point: passes the arguments to Startup::ProcessMain and returns its status.
 */
#include "display/Startup.h"

int main(int argc, char** argv)
{
    return Startup::ProcessMain(argc, argv);
}
