// The internal check: passes a true condition through (evaluated once), and on a
// false one stops the sanitizer build or lets a release build recover.
#include <gtest/gtest.h>

#include "util/ByteIO.h"
#include "util/Check.h"

namespace k7 {
namespace {

TEST(Check, TrueConditionIsEvaluatedOnce)
{
    int evaluated = 0;
    EXPECT_TRUE(K7_CHECK(++evaluated == 1));
    EXPECT_EQ(evaluated, 1);
}

#ifdef K7_CHECKS_FATAL
TEST(CheckDeathTest, BrokenCheckStopsWithWhereItIs)
{
    EXPECT_DEATH(K7_CHECK(1 + 1 == 3), "internal check failed: 1 \\+ 1 == 3 \\(.*CheckTest.cpp:[0-9]+\\)");
    // Patching past what was written is a mistake in the writer, not in its input.
    ByteWriter w;
    w.U16(0);
    EXPECT_DEATH(w.PatchU32(0, 1), "internal check failed");
}
#else
TEST(Check, BrokenCheckRecovers)
{
    EXPECT_FALSE(K7_CHECK(1 + 1 == 3));
    ByteWriter w;
    w.U16(0x1234);
    w.PatchU32(0, 1); // refused: the buffer keeps its bytes
    EXPECT_EQ(w.Buffer(), (Bytes{0x34, 0x12}));
}
#endif

} // namespace
} // namespace k7
