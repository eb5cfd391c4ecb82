// Pairing two lists in order: the pairs of a longest common subsequence, as
// the show comparison and merge pair cues.
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

namespace k7 {

// Pairs (i, j) of a longest common subsequence of the cue indexes a and b under
// `same`, in order, from a walk of the whole table of subsequence lengths.
template <class Same>
std::vector<std::pair<int, int>> WholeCommonSubsequence(const std::vector<int>& a, const std::vector<int>& b, Same same)
{
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> length(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            length[i][j] = same(a[i], b[j]) ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (same(a[i], b[j])) {
            pairs.emplace_back(a[i], b[j]);
            ++i;
            ++j;
        } else if (length[i + 1][j] >= length[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// The pairs of WholeCommonSubsequence, with the table made only for the part between the
// common beginning and the common end of a and b: two versions of a long show
// differ in a few places. Inside that part every length of the whole table is
// the part's length plus the common end's, so the walk takes the same steps;
// past it the whole walk skips to the common end unless an index left over
// matches the first one of the common end, and only then is the whole table made.
template <class Same>
std::vector<std::pair<int, int>> CommonSubsequence(const std::vector<int>& a, const std::vector<int>& b, Same same)
{
    const size_t n = a.size(), m = b.size();
    size_t head = 0, tail = 0;
    while (head < n && head < m && same(a[head], b[head])) ++head;
    while (tail < n - head && tail < m - head && same(a[n - 1 - tail], b[m - 1 - tail])) ++tail;
    const size_t endA = n - tail, endB = m - tail;
    const size_t rows = endA - head, columns = endB - head;
    std::vector<std::vector<int>> length(rows + 1, std::vector<int>(columns + 1, 0));
    for (size_t r = rows; r-- > 0;)
        for (size_t c = columns; c-- > 0;)
            length[r][c] = same(a[head + r], b[head + c]) ? length[r + 1][c + 1] + 1
                                                          : std::max(length[r + 1][c], length[r][c + 1]);
    std::vector<std::pair<int, int>> pairs;
    for (size_t k = 0; k < head; ++k) pairs.emplace_back(a[k], b[k]);
    size_t i = head, j = head;
    while (i < endA && j < endB) {
        if (same(a[i], b[j])) {
            pairs.emplace_back(a[i], b[j]);
            ++i;
            ++j;
        } else if (length[i + 1 - head][j - head] >= length[i - head][j + 1 - head]) {
            ++i;
        } else {
            ++j;
        }
    }
    if (tail == 0) return pairs;
    for (; j < endB; ++j)
        if (same(a[endA], b[j])) return WholeCommonSubsequence(a, b, same);
    for (; i < endA; ++i)
        if (same(a[i], b[endB])) return WholeCommonSubsequence(a, b, same);
    for (size_t k = 0; k < tail; ++k) pairs.emplace_back(a[endA + k], b[endB + k]);
    return pairs;
}

} // namespace k7
