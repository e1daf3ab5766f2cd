// Which subpath boxes of a clip path lie apart: the sweep against the plain comparison of every
// pair, on hand-made cases and on random sets full of shared and touching sides.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "PDFR/boxes_apart.h"

namespace {

using pdfr::ApartBox;

bool overlap(const ApartBox& a, const ApartBox& b)
{
    return a.hasArea() && b.hasArea() && a.right > b.left && a.left < b.right && a.bottom > b.top &&
           a.top < b.bottom;
}

std::vector<bool> pairwise(const std::vector<ApartBox>& boxes)
{
    std::vector<bool> apart(boxes.size(), true);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = 0; j < boxes.size(); ++j)
            if (i != j && overlap(boxes[i], boxes[j]))
                apart[i] = false;
    return apart;
}

TEST(BoxesApart, HandMadeCases)
{
    struct Case
    {
        const char* name;
        std::vector<ApartBox> boxes;
        std::vector<bool> apart;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {{0, 0, 10, 10}}, {true}},
        {"side by side, touching", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {true, true}},
        {"one above the other, touching", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {true, true}},
        {"overlapping by a hair", {{0, 0, 10, 10}, {9.99, 5, 20, 6}}, {false, false}},
        {"one inside the other", {{0, 0, 10, 10}, {2, 2, 3, 3}}, {false, false}},
        {"the same box twice", {{1, 1, 2, 2}, {1, 1, 2, 2}}, {false, false}},
        {"a cross", {{0, 4, 10, 6}, {4, 0, 6, 10}}, {false, false}},
        {"the later one wider: both",
         {{4, 4, 5, 5}, {0, 0, 10, 10}, {20, 0, 30, 10}},
         {false, false, true}},
        {"a box without area over another", {{0, 0, 10, 10}, {0, 5, 10, 5}}, {true, true}},
        {"a chain: the ends only touch, the middle overlaps both",
         {{0, 0, 2, 2}, {1, 1, 3, 3}, {2, 2, 4, 4}},
         {false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfr::boxes_lying_apart(c.boxes), c.apart) << c.name;
}

// Random sets whose sides lie on a coarse grid, so that shared and touching sides are common;
// from a few boxes to enough that every kind of order turns up.
TEST(BoxesApart, AgreesWithEveryPairOnRandomSets)
{
    std::mt19937 random(20261215);
    for (int round = 0; round < 400; ++round) {
        const int count = 1 + round % 97;
        const int grid = 4 + round % 40;
        std::uniform_int_distribution<int> at(0, grid), size(0, grid / 3 + 1);
        std::vector<ApartBox> boxes;
        for (int i = 0; i < count; ++i) {
            const double left = at(random) * 0.5, top = at(random) * 0.5;
            boxes.push_back({left, top, left + size(random) * 0.5, top + size(random) * 0.5});
        }
        ASSERT_EQ(pdfr::boxes_lying_apart(boxes), pairwise(boxes)) << "round " << round;
    }
}

// A clip path of 20,000 rectangles on a huge page: rows of bars lying apart, one pair of them
// overlapping.
TEST(BoxesApart, TwentyThousandBoxes)
{
    std::vector<ApartBox> boxes;
    for (int row = 0; row < 100; ++row)
        for (int k = 0; k < 200; ++k)
            boxes.push_back({k * 10.0, row * 20.0, k * 10.0 + 1.8, row * 20.0 + 15});
    boxes[5000].right = boxes[5001].left + 0.5;
    const std::vector<bool> apart = pdfr::boxes_lying_apart(boxes);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        ASSERT_EQ(apart[i], i != 5000 && i != 5001) << i;
}

} // namespace
