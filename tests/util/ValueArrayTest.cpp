// Value arrays: a view stays a view while it is only read; the first change
// makes a copy, never writes through, and lets go of the viewed memory.
#include <gtest/gtest.h>

#include <utility>

#include "util/ValueArray.h"

namespace k7 {
namespace {

struct ViewedBytes {
    std::shared_ptr<Bytes> Owner = std::make_shared<Bytes>(Bytes{1, 2, 3, 4});
    ValueArray View() const { return ValueArray::View(*Owner, Owner); }
};

TEST(ValueArray, ReadsAsAViewAndCopiesOnTheFirstChange)
{
    ViewedBytes memory;
    ValueArray a = memory.View();
    const ValueArray& read = a;
    EXPECT_EQ(read.size(), 4u);
    EXPECT_EQ(read[2], 3);
    EXPECT_EQ(a, (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(a.IsView()) << "reading keeps the view";
    EXPECT_EQ(read.data(), memory.Owner->data());

    ValueArray shared = a; // a copy shares the view
    EXPECT_EQ(memory.Owner.use_count(), 3);

    a[0] = 9;
    EXPECT_FALSE(a.IsView());
    EXPECT_EQ(a, (Bytes{9, 2, 3, 4}));
    EXPECT_EQ(*memory.Owner, (Bytes{1, 2, 3, 4})) << "the viewed memory is never written";
    EXPECT_EQ(shared, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(memory.Owner.use_count(), 2) << "the copy lets go of the owner";
}

// Every kind of change copies first; a moved-from array is empty, never a view without its owner.
TEST(ValueArray, EveryChangeWorksOnItsOwnCopy)
{
    const struct {
        const char* What;
        void (*Change)(ValueArray&);
        Bytes Expected;
    } cases[] = {
        {"push_back", [](ValueArray& a) { a.push_back(5); }, {1, 2, 3, 4, 5}},
        {"resize", [](ValueArray& a) { a.resize(2); }, {1, 2}},
        {"assign", [](ValueArray& a) { a.assign(3, 7); }, {7, 7, 7}},
        {"assigned bytes", [](ValueArray& a) { a = Bytes{8}; }, {8}},
        {"iteration",
         [](ValueArray& a) {
             for (uint8_t& v : a) v = static_cast<uint8_t>(v + 1);
         },
         {2, 3, 4, 5}},
        {"clear", [](ValueArray& a) { a.clear(); }, {}},
        {"the own Bytes", [](ValueArray& a) { a.Owned().insert(a.Owned().begin(), 0); }, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ViewedBytes memory;
        ValueArray a = memory.View();
        c.Change(a);
        EXPECT_FALSE(a.IsView());
        EXPECT_EQ(a, c.Expected);
        EXPECT_EQ(*memory.Owner, (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(memory.Owner.use_count(), 1);
    }
    ViewedBytes memory;
    ValueArray from = memory.View();
    ValueArray to = std::move(from);
    EXPECT_TRUE(to.IsView());
    EXPECT_FALSE(from.IsView()); // NOLINT(bugprone-use-after-move): the state after a move is the point
    EXPECT_TRUE(from.empty());
    const Bytes copied = to;
    EXPECT_EQ(copied, (Bytes{1, 2, 3, 4}));
}

} // namespace
} // namespace k7
