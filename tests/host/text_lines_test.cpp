/*
 * Checks how a block of bytes is cut into lines: a helper runs the line reader until it reports no
 * more and collects the text, cut flag and number it gave, for the tests to compare.
 */
#include "host/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct cut_line {
    std::string text;
    bool cut;
    uint32_t number;
};

// Copies the text out of the reader, so the result outlives the temporary string a caller passes
// in.
std::vector<cut_line> lines_of(const std::string &file, size_t limit)
{
    std::vector<cut_line> out;
    text_lines lines = text_lines_of(reinterpret_cast<const uint8_t *>(file.data()), file.size());
    text_line line;
    while (text_lines_next(lines, limit, line))
        out.push_back({std::string(line.text, line.length), line.cut, lines.number});
    return out;
}

} // namespace

TEST(text_lines, lines_end_at_line_feeds_with_or_without_a_carriage_return)
{
    const auto lines = lines_of("a=1\r\nb=2\n\nlast", 127);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "a=1");
    EXPECT_EQ(lines[1].text, "b=2");
    EXPECT_EQ(lines[2].text, "");
    EXPECT_EQ(lines[3].text, "last");
    EXPECT_EQ(lines[3].number, 4u);
    EXPECT_TRUE(lines_of("", 127).empty());
}

TEST(text_lines, the_rest_of_an_over_long_line_is_never_a_line_of_its_own)
{
    // a fixed buffer would have read "window_scale=5" as the next line
    const std::string comment = "#" + std::string(185, 'x') + "window_scale=5";
    const auto lines = lines_of(comment + "\nfps=1\n", 127);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].cut);
    EXPECT_EQ(lines[0].text.size(), 127u);
    EXPECT_FALSE(lines[1].cut);
    EXPECT_EQ(lines[1].text, "fps=1");
    EXPECT_EQ(lines[1].number, 2u);
    // exactly the limit is whole
    EXPECT_FALSE(lines_of(std::string(127, 'y'), 127)[0].cut);
}
