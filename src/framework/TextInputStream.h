#pragma once

#include "String.h"

namespace fw {

// The text of a file, read whole when the file was opened.
class TextInputStream {
public:
    explicit TextInputStream(String text);

    // All the text not read yet (the empty text once it has been read, or after Close);
    // the file's bytes were decoded by String::FromFileBytes.
    String ReadAll();
    void Close();

private:
    String m_text;
    bool m_closed { false };
};

}
