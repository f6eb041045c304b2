/*
 * Holds the one text file type that the clock declares, from its creation to its release.
 */
#include "display/FileTypes.h"

namespace FileTypes {

std::unique_ptr<fw::FileType> pText;

void Initialize()
{
    // Initialize must run before pText is used; running it again replaces the earlier object.
    pText = std::make_unique<fw::FileType>();
    pText->SetName("text");
    pText->SetExtensions("");
    pText->SetMacType("TEXT");
    pText->SetMacCreator("ttxt");
    pText->Operator_Convert();
}

void ExitPText()
{
    pText.reset();
}

}
