// The pairing of two lists that the comparison and the merge use for cues: the
// walk that works only between the common beginning and end must pair exactly
// as the walk of the whole table, repeated and moved entries included.
#include <gtest/gtest.h>

#include <random>

#include "report/CommonSubsequence.h"

namespace k7 {
namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Cue indexes 0..n-1 of each side; `same` compares the contents given per index.
Pairs Paired(const std::vector<int>& contentA, const std::vector<int>& contentB, bool whole)
{
    std::vector<int> a(contentA.size()), b(contentB.size());
    for (size_t k = 0; k < a.size(); ++k) a[k] = static_cast<int>(k);
    for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<int>(k);
    const auto same = [&](int i, int j) {
        return contentA[static_cast<size_t>(i)] == contentB[static_cast<size_t>(j)];
    };
    return whole ? WholeCommonSubsequence(a, b, same) : CommonSubsequence(a, b, same);
}

TEST(CommonSubsequenceTest, PairsAsTheWholeTableDoes)
{
    // Lists where the common beginning or end is ambiguous: a repeated entry
    // left over in the middle matches the first entry of the common end.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{}, {}},
        {{1, 2, 3}, {1, 2, 3}},
        {{1, 2, 3}, {}},
        {{1, 9, 3}, {1, 8, 3}},
        {{7, 5}, {5, 5}},
        {{5, 5}, {7, 5}},
        {{1, 2, 5, 6}, {1, 5, 2, 5, 6}},
        {{4, 1, 2, 3}, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {4, 1, 2, 3}},
    };
    for (const auto& [a, b] : cases) EXPECT_EQ(Paired(a, b, false), Paired(a, b, true));

    // Long lists that differ in a few places, over few distinct contents so that
    // entries repeat and the ends are ambiguous.
    std::mt19937 random(29);
    for (int round = 0; round < 2000; ++round) {
        const int kinds = 1 + static_cast<int>(random() % 4);
        std::vector<int> a(random() % 30);
        for (int& v : a) v = static_cast<int>(random() % static_cast<unsigned>(kinds));
        std::vector<int> b = a;
        for (int edits = static_cast<int>(random() % 4); edits > 0; --edits) {
            const auto at = b.begin() + static_cast<long>(random() % (b.size() + 1));
            switch (random() % 3) {
            case 0: b.insert(at, static_cast<int>(random() % static_cast<unsigned>(kinds + 1))); break;
            case 1:
                if (at != b.end()) b.erase(at);
                break;
            default:
                if (at != b.end()) *at = static_cast<int>(random() % static_cast<unsigned>(kinds + 1));
            }
        }
        ASSERT_EQ(Paired(a, b, false), Paired(a, b, true)) << "round " << round;
    }
}

} // namespace
} // namespace k7
