/*
 * Renders short strings and judges the textures by their inked columns, height and pointer
 * identity, with a null texture expected for empty text or for fonts that cannot be loaded.
 */
#include "engine/gfx/TextRasterizer.h"

#include <gtest/gtest.h>

using namespace tilvo::engine;

namespace {
int InkColumns(const Image& image) {  // columns with any covered pixel
    int columns = 0;
    // The index picks the alpha byte of each RGBA pixel; one above 64 settles the column, so the
    // break keeps it from counting twice.
    for (int x = 0; x < image.Width; ++x)
        for (int y = 0; y < image.Height; ++y)
            if (image.Rgba[(static_cast<std::size_t>(y) * image.Width + x) * 4 + 3] > 64) {
                ++columns;
                break;
            }
    return columns;
}
}  // namespace

TEST(TextRasterizerTest, GroupSeparatorsAndLinesRender) {
    TextRasterizer text;
    ASSERT_TRUE(text.Ready());
    const TexturePtr plain = text.Render("1234", 32, false, TextJustify::Left);
    const TexturePtr grouped = text.Render("1,234", 32, false, TextJustify::Left);
    ASSERT_TRUE(plain && grouped);
    EXPECT_GT(InkColumns(grouped->Pixels()), InkColumns(plain->Pixels())) << "the comma has a glyph";
    const TexturePtr two = text.Render("Match Streak: 2\nScore Bonus: 20", 32, true, TextJustify::Center);
    ASSERT_TRUE(two);
    // Two lines need twice the line height, with 2 pixels of slack.
    EXPECT_GE(two->Height(), 2 * text.LineHeight(32, true) - 2);
    // plain still holds its texture here, so the same arguments must return the same pointer, not
    // an equal copy.
    EXPECT_EQ(text.Render("1234", 32, false, TextJustify::Left), plain) << "cached while in use";
    EXPECT_FALSE(text.Render("", 32, false, TextJustify::Left));
}

TEST(TextRasterizerTest, AMissingFontIsReportedNotFatal) {
    TextRasterizer text(FontSettings{"/nonexistent/font.ttf", "/nonexistent/bold.ttf"});
    EXPECT_FALSE(text.Ready());
    EXPECT_FALSE(text.Render("x", 20, false, TextJustify::Left));
}
