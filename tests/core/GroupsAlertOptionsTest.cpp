/*
 * Checks the fixed-width text form of CAlertOptions: ToText writes one 107-character record and
 * FromText reads it back position by position. The tests cover the default layout, a round trip
 * with flags and three condition/value pairs, a record marked with an older version whose third
 * pair is not read, short and empty input, and output into buffers smaller than the record.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/AlertOptions.h"

namespace {

// The size passed to ToText bounds the output and must not exceed the 200-byte buffer. The default
// leaves room for the whole record, while smaller sizes exercise the cut forms.
std::string TextOf(const CAlertOptions& o, unsigned size = 200) {
    char buf[200];
    return o.ToText(buf, size);
}

TEST(GroupsAlertOptions, DefaultTextHas107CharactersInTheFixedLayout) {
    // Enabled and inherit sit at 0 and 1, then twenty flag characters at 2-21. The quantity
    // condition digit and eight-digit value fill 22-30, price fills 31-39, the version '2' sits at
    // 40, and the available pair fills 41-49, followed by 57 zeros. That gives 2+20+9+9+1+9+57 =
    // 107.
    const std::string expected = std::string("01") + std::string(20, '0') + "000000000" + "000000000" + "2" +
                                 "000000000" + std::string(57, '0');
    EXPECT_EQ(TextOf(CAlertOptions()), expected);
    EXPECT_EQ(expected.size(), 107u);
}

TEST(GroupsAlertOptions, RoundTripKeepsEveryReadField) {
    CAlertOptions o;
    o.enabled = 1;
    o.inherit = 0;
    o.flags[1] = ALERT_ON | ALERT_SOUND | ALERT_WINDOW;  // 0x13 is written as "C"
    o.flags[17] = ALERT_TRAY;
    o.quantityCondition = ALERT_COND_MORE_THAN;
    o.quantityValue = 12;
    o.priceCondition = ALERT_COND_DECREASED;
    o.priceValue = 12345678;
    o.availableCondition = ALERT_COND_LESS_THAN;
    o.availableValue = 3;
    const std::string text = TextOf(o);
    ASSERT_EQ(text.size(), 107u);
    EXPECT_EQ(text[3], 'C');
    // The condition is written as one digit ('1' here), then the value zero-padded to eight
    // digits: 12 becomes 00000012.
    EXPECT_EQ(text.substr(22, 9), "100000012");
    // A value of eight digits, 12345678, fills its field with no padding.
    EXPECT_EQ(text.substr(31, 9), "212345678");

    CAlertOptions back;
    back.FromText(text.c_str());
    // Writing the parsed object again gives the same text, so no field that ToText writes is lost
    // by FromText.
    EXPECT_EQ(TextOf(back), text);
    EXPECT_EQ(back.flags[1], 0x13);
    EXPECT_EQ(static_cast<int>(back.priceValue), 12345678);
    EXPECT_EQ(static_cast<int>(back.availableValue), 3);
}

TEST(GroupsAlertOptions, OlderVersionIgnoresThirdConditionAndShortTextsStaySafe) {
    std::string text = TextOf(CAlertOptions());
    // Position 40 is the version character. With '1' there, the available pair written at 41-49
    // (condition 1, value 77) is not read.
    text[40] = '1';
    text.replace(41, 9, "100000077");
    CAlertOptions o;
    o.FromText(text.c_str());
    EXPECT_EQ(o.version, '1');
    EXPECT_EQ(static_cast<int>(o.availableValue), 0);
    // The text form always carries the current version.
    EXPECT_EQ(TextOf(o)[40], '2');

    // A cut text fills what it holds and keeps the defaults for the rest.
    CAlertOptions cut;
    // Five characters fill enabled, inherit and flags[0] to flags[2] ('3', '4', '5'). Everything
    // after them, the version included, keeps its default.
    cut.FromText("10345");
    EXPECT_EQ(cut.enabled, 1);
    EXPECT_EQ(cut.inherit, 0);
    EXPECT_EQ(cut.flags[2], 5);
    EXPECT_EQ(cut.version, '2');

    CAlertOptions empty;
    empty.enabled = 1;
    // The enabled value set just before is cleared to 0, so an empty text does not keep earlier
    // values.
    empty.FromText("");
    EXPECT_EQ(empty.enabled, 0);
}

TEST(GroupsAlertOptions, SmallBuffersGetZerosOrACutText) {
    // A size of 4 gives three zero characters rather than the record's first three ("010"). A size
    // of 6 gives the first five characters of the real record.
    EXPECT_EQ(TextOf(CAlertOptions(), 4), "000");
    EXPECT_EQ(TextOf(CAlertOptions(), 6), "01000");
}

}  // namespace
