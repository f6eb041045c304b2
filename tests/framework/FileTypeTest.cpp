#include "FrameworkTestSupport.h"

#include "framework/FileType.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using fw::FileType;
using fw::String;

namespace {

std::unique_ptr<FileType> MakeType(const char* name)
{
    auto type = std::make_unique<FileType>();
    type->SetName(name);
    type->SetMacType("TEXT");
    type->SetMacCreator("ttxt");
    type->SetExtensions("");
    return type;
}

TEST(FileTypeTest, ConvertingRegistersOnceInOrder)
{
    auto text = MakeType("text");
    auto other = MakeType("other");
    EXPECT_FALSE(text->IsRegistered());
    EXPECT_TRUE(FileType::Registered().empty());

    EXPECT_EQ(text->Operator_Convert(), String("text"));
    EXPECT_EQ(other->Operator_Convert(), String("other"));
    EXPECT_EQ(text->Operator_Convert(), String("text"));
    EXPECT_TRUE(text->IsRegistered());
    EXPECT_EQ(FileType::Registered(), (std::vector<String> { "text", "other" }));
    EXPECT_EQ(text->MacType(), String("TEXT"));
    EXPECT_EQ(text->MacCreator(), String("ttxt"));
}

TEST(FileTypeTest, ChangingAValueWithdrawsTheRegistration)
{
    auto type = MakeType("text");
    type->Operator_Convert();
    type->SetMacType("TEXT");
    EXPECT_TRUE(type->IsRegistered()) << "setting the same value changes nothing";

    type->SetExtensions(".txt");
    EXPECT_FALSE(type->IsRegistered());
    EXPECT_TRUE(FileType::Registered().empty());

    type->Operator_Convert();
    type->SetName("renamed");
    EXPECT_FALSE(type->IsRegistered());
    EXPECT_EQ(type->Operator_Convert(), String("renamed"));
    EXPECT_EQ(FileType::Registered(), (std::vector<String> { "renamed" }));
}

TEST(FileTypeTest, DestroyingATypeWithdrawsIt)
{
    auto kept = MakeType("kept");
    kept->Operator_Convert();
    {
        auto dropped = MakeType("dropped");
        dropped->Operator_Convert();
        EXPECT_EQ(FileType::Registered().size(), 2u);
    }
    EXPECT_EQ(FileType::Registered(), (std::vector<String> { "kept" }));
}

}
