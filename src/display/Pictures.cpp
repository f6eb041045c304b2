/*
 * Loads the digit and separator pictures once from the resources folder and caches each one for
 * the rest of the process.
 */
#include "display/Pictures.h"

#include "framework/Exceptions.h"
#include "framework/FolderItem.h"

#include <string>

namespace {

// Fills the given cache on success. A missing resources folder, or a picture that fails to open,
// leaves the cache empty, so the next call tries again.
std::shared_ptr<fw::Picture> LoadCached(std::shared_ptr<fw::Picture>& cache, const char* fileName)
{
    if (cache)
        return cache;
    auto resources = fw::GetApplicationBundleResources();
    if (!resources)
        return nullptr;
    auto file = resources->Child(fileName);
    // A resources folder exists but gave no item for this name, so this is raised instead of
    // returning nullptr.
    if (!file)
        throw fw::NilObjectException(std::string("The resources folder has no item for \"") + fileName + "\".");
    // If OpenAsPicture gives nullptr, the cache stays empty, and nullptr is returned.
    cache = file->OpenAsPicture();
    return cache;
}

}

// Each expansion has its own function-local static, so every picture has its own separate cache.
#define TAVORINE_PICTURE_LOADER(loader, fileName)           \
    std::shared_ptr<fw::Picture> loader()                   \
    {                                                       \
        static std::shared_ptr<fw::Picture> pic;            \
        return LoadCached(pic, fileName);                   \
    }

TAVORINE_PICTURE_LOADER(png0, "0.png")
TAVORINE_PICTURE_LOADER(png1, "1.png")
TAVORINE_PICTURE_LOADER(png2, "2.png")
TAVORINE_PICTURE_LOADER(png3, "3.png")
TAVORINE_PICTURE_LOADER(png4, "4.png")
TAVORINE_PICTURE_LOADER(png5, "5.png")
TAVORINE_PICTURE_LOADER(png6, "6.png")
TAVORINE_PICTURE_LOADER(png7, "7.png")
TAVORINE_PICTURE_LOADER(png8, "8.png")
TAVORINE_PICTURE_LOADER(png9, "9.png")
TAVORINE_PICTURE_LOADER(pngColon, "colon.png")
TAVORINE_PICTURE_LOADER(pngColon2, "colon2.png")
TAVORINE_PICTURE_LOADER(pngPeriod, "period.png")
