/*
 * Fills a 256 by 256 page with rectangles of label-like sizes and checks each new one against the
 * page's edges and all those placed before. Once the page is full, it checks the refusals, then
 * that a reset makes the whole page available again.
 */
#include "engine/gfx/internal/AtlasPacker.h"

#include <gtest/gtest.h>

#include <vector>

using tilvo::engine::internal::AtlasPacker;

namespace {
struct Placed {
    int x, y, w, h;
    // Rectangles that merely touch do not overlap: one from 0 to 10 and one starting at 10 share
    // no pixel.
    bool Overlaps(const Placed& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};
}  // namespace

TEST(AtlasPackerTest, TextsFillThePageWithoutOverlapUntilItIsFullThenAResetGivesItAllBack) {
    AtlasPacker packer(256);
    // Sizes as labels come: lines of one size, a few taller blocks, a long caption.
    const int sizes[][2] = {{120, 30}, {80, 30}, {200, 30}, {60, 30}, {90, 60}, {250, 24}, {40, 30}, {100, 58}, {30, 12}};
    std::vector<Placed> placed;
    for (int round = 0; round < 40; ++round) {
        for (const auto& size : sizes) {
            const auto spot = packer.Place(size[0], size[1]);
            // A refusal does not end the round, since a smaller size may still fit.
            if (!spot) continue;
            const Placed p{spot->x, spot->y, size[0], size[1]};
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.x + p.w, 256);
            EXPECT_LE(p.y + p.h, 256);
            for (const Placed& other : placed) ASSERT_FALSE(p.Overlaps(other)) << p.x << "," << p.y;
            placed.push_back(p);
        }
    }
    int area = 0;
    for (const Placed& p : placed) area += p.w * p.h;
    // At least 39322 of the 65536 pixels must be used.
    EXPECT_GT(area, 256 * 256 * 6 / 10) << "shelves of like heights waste little";
    EXPECT_FALSE(packer.Place(120, 30)) << "full";
    EXPECT_FALSE(packer.Place(257, 10)) << "wider than the page";
    EXPECT_FALSE(packer.Place(0, 10));
    packer.Reset();
    const auto first = packer.Place(256, 256);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->y, 0);
}
