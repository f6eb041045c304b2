#pragma once

#include "framework/Picture.h"

#include <memory>

// The digit and separator pictures from the application's resources folder. Each loader
// reads its file at its first successful call and gives that same picture, shared, for
// the rest of the process. While the file cannot be loaded it gives nullptr and looks
// again at the next call; without a resources folder it gives nullptr at once. A
// resources folder whose file item cannot be made raises NilObjectException.
std::shared_ptr<fw::Picture> png0();
std::shared_ptr<fw::Picture> png1();
std::shared_ptr<fw::Picture> png2();
std::shared_ptr<fw::Picture> png3();
std::shared_ptr<fw::Picture> png4();
std::shared_ptr<fw::Picture> png5();
std::shared_ptr<fw::Picture> png6();
std::shared_ptr<fw::Picture> png7();
std::shared_ptr<fw::Picture> png8();
std::shared_ptr<fw::Picture> png9();
// The separator, lit and dimmed, and the date's period.
std::shared_ptr<fw::Picture> pngColon();
std::shared_ptr<fw::Picture> pngColon2();
std::shared_ptr<fw::Picture> pngPeriod();
