#include "framework/FrameworkTestSupport.h"
#include "settings/FileStreamProbe.h"

#include "framework/FolderItem.h"
#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;
using tavorine::test::FileStreamProbe;
using tavorine::test::ReadBytes;
using tavorine::test::TemporaryFolder;

namespace {

// Saves the text as the quit does and reads it back as the opening does; the file's bytes
// go to stored.
fw::String ThroughTheFile(const fw::String& text, std::optional<std::string>& stored)
{
    TemporaryFolder root;
    fw::FolderItem file(root / "Tavorine.plist");
    auto output = file.CreateTextFile();
    EXPECT_NE(output, nullptr);
    if (!output)
        return {};
    output->Write(text);
    EXPECT_TRUE(output->Close());
    stored = ReadBytes(root / "Tavorine.plist");
    auto input = file.OpenAsTextFile();
    EXPECT_NE(input, nullptr);
    return input ? input->ReadAll() : fw::String();
}

// Every record that comes back whole through its text in memory comes back whole through
// the settings file as well: the file keeps the bytes of names that are not UTF-8 as they
// are, and the clock's own record is stored exactly as it always was.
TEST(FileStreamFile, RecordsComeBackThroughTheFileAsThroughTheirText)
{
    const auto item = [](const std::string& path) { return std::make_shared<fw::FolderItem>(path); };
    const auto bytes = [](std::string_view text) { return fw::String::FromSystemBytes(text); };
    const struct {
        const char* what;
        std::function<void(FileStream&)> write;
        std::string stored; // the file's bytes, where they matter
    } cases[] = {
        { "the clock's own record",
            [](FileStream& r) { r.writeInteger(1, 80); r.writeInteger(2, 120); r.writeInteger(3, 100); },
            "2\0003\0003\xC3\xBF" "80120100"s },
        { "a folder whose name is Latin-1", [&](FileStream& r) { r.writeFolderItem(1, item("/tmp/caf\xE9/")); },
            "10\xC3\xBF/tmp/caf\xE9/"s },
        { "a folder named in UTF-8 beside one in Latin-1",
            [&](FileStream& r) { r.writeFolderItem(1, item("/tmp/caf\xC3\xA9")); r.writeFolderItem(2, item("/tmp/caf\xE9")); },
            "9\0009\xC3\xBF/tmp/caf\xC3\xA9/tmp/caf\xE9"s },
        { "bad bytes that would make one character across two values",
            [&](FileStream& r) { r.writeString(1, bytes("/a\xE2\x82")); r.writeString(2, bytes("\xAC/b")); }, "" },
        { "bad bytes that look like the form of a lone surrogate",
            [&](FileStream& r) { r.writeString(1, bytes("\xED\xB3\x83")); r.writeString(2, bytes("x\xED\xA0\x80")); }, "" },
        { "lone surrogates and characters beside escapes",
            [&](FileStream& r) {
                r.writeString(1, fw::String(U"\xD800-\xDFFF-\xDCE9"s));
                r.writeString(2, bytes("\xFF\xEF\xBF\xBD\xC3\xA9\xC3"));
            },
            "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileStreamProbe record;
        c.write(record);
        FileStreamProbe inMemory;
        inMemory.parseData(record.getData());
        ASSERT_EQ(inMemory.Values(), record.Values()) << "the round trip in memory";

        std::optional<std::string> stored;
        FileStreamProbe loaded;
        loaded.parseData(ThroughTheFile(record.getData(), stored));
        EXPECT_EQ(loaded.Values(), record.Values());
        if (!c.stored.empty()) {
            EXPECT_EQ(stored, c.stored);
        }
    }

    FileStream record;
    record.writeFolderItem(1, item("/tmp/caf\xE9/"));
    std::optional<std::string> stored;
    FileStream loaded;
    loaded.parseData(ThroughTheFile(record.getData(), stored));
    auto folder = loaded.readFolderItem(1);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Path().native(), "/tmp/caf\xE9") << "the very folder that was stored";
}

}
