#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/FixedText.h"

namespace {

// Texts around the point where a text stops fitting in the holder itself
// (15 bytes) and around the field's own size.
TEST(FixedTextTest, KeepsEveryLengthUpToTheFieldSizeAndCutsLongerOnes) {
    struct Case {
        std::string text;
        std::string kept;
    };
    const std::string e = "\xC3\xA9";  // "é", two bytes
    const Case cases[] = {
        {"", ""},
        {"a", "a"},
        {std::string(14, 'x'), std::string(14, 'x')},
        {std::string(15, 'x'), std::string(15, 'x')},
        {std::string(16, 'x'), std::string(16, 'x')},
        {std::string(14, 'x') + e, std::string(14, 'x') + e},  // 16 bytes, the last character across 15
        {std::string(31, 'x'), std::string(31, 'x')},
        {std::string(32, 'x'), std::string(31, 'x')},
        {std::string(30, 'x') + e, std::string(30, 'x')},  // "é" would end at byte 32: it goes whole
        {std::string(29, 'x') + e + "y", std::string(29, 'x') + e},
        {std::string(600, 'x'), std::string(31, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        FixedText<32> field;
        field = c.text;
        EXPECT_EQ(field.view(), c.kept);
        EXPECT_EQ(field.size(), c.kept.size());
        EXPECT_EQ(std::string(field.c_str()), c.kept);  // NUL right after the text
        EXPECT_EQ(field.empty(), c.kept.empty());
        // Replacing a long text by a short one and back leaves no trace of either.
        field = "z";
        EXPECT_EQ(field.str(), "z");
        field = c.text;
        EXPECT_EQ(field.str(), c.kept);
    }
}

TEST(FixedTextTest, CopiesAndMovesAreIndependentWholeTexts) {
    for (const std::string& text : {std::string("short"), std::string(40, 'L')}) {
        SCOPED_TRACE(text.size());
        FixedText<128> original(text);
        FixedText<128> copy(original);
        copy = "changed";
        EXPECT_EQ(original.str(), text);

        FixedText<128> assigned;
        assigned = original;
        original.clear();
        EXPECT_EQ(assigned.str(), text);
        EXPECT_TRUE(original.empty());

        FixedText<128> moved(std::move(assigned));
        EXPECT_EQ(moved.str(), text);
        FixedText<128> target(std::string(50, 'T'));
        target = std::move(moved);
        EXPECT_EQ(target.str(), text);

        const FixedText<128>& same = target;
        target = same;  // assigning a field to itself keeps the text
        EXPECT_EQ(target.str(), text);
    }
}

TEST(FixedTextTest, AssigningAPartOfItselfKeepsThatPart) {
    FixedText<64> field(std::string(20, 'a') + std::string(20, 'b'));
    field = field.view().substr(20);
    EXPECT_EQ(field.str(), std::string(20, 'b'));
    field = field.view().substr(10);  // from the heap into the holder
    EXPECT_EQ(field.str(), std::string(10, 'b'));
    field = field.c_str() + 5;
    EXPECT_EQ(field.str(), std::string(5, 'b'));
}

TEST(FixedTextTest, CopyFieldTextCutsToTheGivenSizeWithoutSplittingACharacter) {
    FixedText<512> field;
    CopyFieldText(field, 23, "Zürich, Schweiz und Österreich");  // 22 bytes of room; "Ö" is bytes 21-22
    EXPECT_EQ(field.str(), "Zürich, Schweiz und ");
    CopyFieldText(field, 0, "anything");
    EXPECT_TRUE(field.empty());
    CopyFieldText(field, 20, nullptr);
    EXPECT_TRUE(field.empty());
}

}  // namespace
