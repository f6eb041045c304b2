/*
 * Holds the installed translator in one file-wide pointer, nullptr until Install.
 */
#include "KeyTranslator.h"

namespace fw {

namespace {

KeyTranslator* g_installed = nullptr;

}

void KeyTranslator::Install(KeyTranslator* translator)
{
    g_installed = translator;
}

KeyTranslator* KeyTranslator::Installed()
{
    return g_installed;
}

}
