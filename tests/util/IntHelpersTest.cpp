#include <gtest/gtest.h>

#include "util/IntHelpers.h"

using namespace k7;

TEST(IntHelpers, ClampWrapInRange)
{
    EXPECT_EQ(Clamp(300, 8, 255), 255);
    EXPECT_EQ(Clamp(5, 8, 255), 8);
    EXPECT_EQ(Clamp(5, 10, 1), 10);
    EXPECT_EQ(Wrap(0, 1, 16), 16);
    EXPECT_EQ(Wrap(17, 1, 16), 1);
    EXPECT_EQ(Wrap(7, 1, 16), 7);
    EXPECT_TRUE(InRange(1, 1, 2));
    EXPECT_FALSE(InRange(3, 1, 2));
}

TEST(IntHelpers, ToggleBit)
{
    BitSet256 set{};
    ToggleBit(set, 255);
    ToggleBit(set, 3);
    EXPECT_TRUE(TestBit(set, 255));
    EXPECT_TRUE(TestBit(set, 3));
    ToggleBit(set, 3);
    EXPECT_FALSE(TestBit(set, 3));
    ToggleBit(set, 256); // out of range: ignored
    EXPECT_EQ(set[0], 0);
}

TEST(ParseNumbers, Cases)
{
    struct Case {
        const char* Text;
        int Width;
        int Last;
        int Reached;
        std::vector<int32_t> Expect; // slots after parsing (slots start at 99)
    };
    const Case cases[] = {
        {"100,50,600,400,1", 4, 4, 5, {100, 50, 600, 400, 1}},
        {"100 50 600 400", 4, 4, 4, {100, 50, 600, 400, 99}},
        {"1 2 3 4 5 6", 4, 4, 5, {1, 2, 3, 4, 5}},
        {"12 34 ", 1, 4, 2, {12, 34, 99, 99, 99}}, // one trailing separator is eaten with the number
        {"12 34  ", 1, 4, 3, {12, 34, 0, 99, 99}}, // two give one more cleared slot
        {"", 1, 4, 0, {0, 99, 99, 99, 99}},
        {"300", 1, 4, 1, {44, 99, 99, 99, 99}},     // low 8 bits
        {"70000", 2, 4, 1, {4464, 99, 99, 99, 99}}, // low 16 bits
        {"x 5", 4, 4, 2, {0, 5, 99, 99, 99}},
        {"4294967297 -4294967297", 4, 4, 2, {1, -1, 99, 99, 99}}, // past 32 bits: the low 32 bits, either sign
        {"-99999999999999999999", 4, 4, 1, {-1661992959, 99, 99, 99, 99}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> slots(5, 99);
        EXPECT_EQ(ParseNumbers(c.Text, slots, c.Width, c.Last), c.Reached) << c.Text;
        EXPECT_EQ(slots, c.Expect) << c.Text;
    }
}

#include "util/Text8.h"

TEST(Text8, ConvertsBetweenConsoleTextAndUtf8)
{
    const std::string stored = "Caf\xE9 \xA9";
    EXPECT_EQ(Latin1ToUtf8(stored), "Café ©");
    EXPECT_EQ(Utf8ToLatin1("Café ©"), stored);
    EXPECT_EQ(Utf8ToLatin1("a€b"), "a?b");       // outside the 8-bit set
    EXPECT_EQ(Utf8ToLatin1("x\xC3"), "x?");      // cut short
    EXPECT_EQ(Utf8ToLatin1("\xE9t\xE9"), "?t?"); // not UTF-8 at all
}
