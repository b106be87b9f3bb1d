// Colours read from text: names, $BBGGRR hexadecimal and decimal numbers over the whole
// 32-bit range, negative ones included. (Here rather than beside the window layer's tests:
// this executable also runs in the sanitizer build, which checks the arithmetic.)

#include "platform/gui/Graphics.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ColorText, NamesAndNumbersOverTheWhole32BitRange)
{
    const struct {
        const char* text;
        TColor color;
    } cases[] = {
        {"clRed", clRed},
        {" clBtnFace ", clBtnFace},
        {"$00FF8000", 0x00FF8000},
        {"$80000005", clWindow},
        {"$FFFFFFFF", -1},
        {"255", 255},
        {"2147483647", 2147483647},
        {"2147483648", static_cast<TColor>(0x80000000u)},
        {"4294967295", -1},
        {"-1", -1},
        {"-16777201", static_cast<TColor>(0xFF00000Fu)},
        {"-2147483647", -2147483647},
        {"-2147483648", static_cast<TColor>(0x80000000u)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
    }
    // Numbers outside the 32-bit range, on both sides of each end.
    for (const char* text : {"", "clNoSuchColour", "$100000000", "4294967296", "-2147483649", "-3000000000",
                             "-4294967295", "-4294967296", "-9999999999", "--1", "- 1", "-+1", "12a", "$", "-"}) {
        EXPECT_THROW(StringToColor(text), EConvertError) << text;
    }
}

}  // namespace
