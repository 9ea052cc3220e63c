// The pause and network-wait pictures: overlay lists of letter entries, cut to the buffer's
// room with the end entry always after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "restart_state.h"
#include "console/console_host.h"
#include "console/pause_pictures.h"
#include "text_fixture.h"

namespace {

// One overlay entry in readable form, as letters() decodes it. The position is signed because a
// line wider than the picture starts left of it.
struct letter {
    int16_t x, y;
    uint16_t size;
    char character;
    uint16_t colour;
};

struct pause_pictures : text_fixture {
    // 0xEE marks bytes not yet written, so a write past the returned length shows. The parentheses
    // matter: in braces the two numbers would be taken as a list of elements.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(4096, 0xEE);

    void SetUp() override
    {
        text_fixture::SetUp();
        allow_restart(true);
        // the overlay takes screen 1's size bits whichever screen is current
        write16(work_ram(0x20801A), 0x0400);
        use_screen(1);
    }
    void TearDown() override
    {
        // The permission to restart lasts beyond one test, so it is withdrawn before the next one.
        allow_restart(false);
        text_fixture::TearDown();
    }
    // An entry is 16 bytes, eight words of two bytes.
    uint16_t word(uint32_t entry, uint32_t k) const { return read16(buffer.data() + 16 * entry + 2 * k); }
    // The letters before the end entry, checked to be text entries of screen 1.
    std::vector<letter> letters(uint32_t length) const
    {
        std::vector<letter> out;
        // The last entry is the end and is left out. Adding 1 to e, instead of taking 1 from the
        // unsigned count, keeps a length of 0 from wrapping to a huge number.
        for (uint32_t e = 0; e + 1 < length / 16; ++e) {
            EXPECT_EQ(word(e, 0), 0x010A);
            EXPECT_EQ(word(e, 1), 0x0802);
            // The low ten bits of words 2 and 3 have to agree: both hold the size, as letters are
            // square.
            EXPECT_EQ(word(e, 2), 0x0C00 | (word(e, 3) & 0x3FF));
            EXPECT_EQ(word(e, 3) & 0xFC00, 0x2400);  // (0x0400 | 0x2400) & 0xFC00
            EXPECT_EQ(word(e, 7) & 0xFF00, palette);
            // Word 5 is x and word 4 is y. The character comes back from word 6, where each one
            // takes 8 units counted from font; the low byte of word 7 is the colour under the
            // palette.
            out.push_back({static_cast<int16_t>(word(e, 5)), static_cast<int16_t>(word(e, 4)),
                           static_cast<uint16_t>(word(e, 2) & 0x3FF), static_cast<char>((word(e, 6) - font) / 8),
                           static_cast<uint16_t>(word(e, 7) & 0xFF)});
        }
        return out;
    }
    void expect_end(uint32_t length) const
    {
        // Without at least one entry, length / 16 - 1 would wrap and read far outside the buffer.
        ASSERT_GE(length, 16u);
        EXPECT_EQ(word(length / 16 - 1, 0), 0xC000);
        for (uint32_t k = 1; k < 8; ++k)
            EXPECT_EQ(word(length / 16 - 1, k), 0);
    }
    static std::string text_of(const std::vector<letter> &ls, size_t from, size_t count)
    {
        std::string s;
        for (size_t i = from; i < from + count && i < ls.size(); ++i)
            s += ls[i].character;
        return s;
    }
};

TEST_F(pause_pictures, the_pause_picture_with_restart)
{
    const uint32_t length = console_pause_sprites(buffer.data(), 4096, 1);
    ASSERT_EQ(length, 480u);  // 5 big letters, 8 + 7 + 9 small ones, the end
    expect_end(length);
    const std::vector<letter> ls = letters(length);
    ASSERT_EQ(ls.size(), 29u);
    EXPECT_EQ(text_of(ls, 0, 5), "PAUSE");
    for (int i = 0; i < 5; ++i) {
        // Five letters of 16 are 80 wide, so the heading starts at (320 - 80) / 2 = 120.
        EXPECT_EQ(ls[i].x, 120 + 16 * i);
        EXPECT_EQ(ls[i].y, 84);
        EXPECT_EQ(ls[i].size, 16);
        EXPECT_EQ(ls[i].colour, 0xB0);
    }
    struct line_case {
        size_t first, count;
        const char *text;
        int16_t x, y;
        uint16_t colour;
    };
    const line_case lines[] = {
        {5, 8, "CONTINUE", 128, 116, 144},
        {13, 7, "RESTART", 132, 130, 176},
        {20, 9, "QUIT GAME", 124, 144, 144},
    };
    for (const line_case &c : lines) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_of(ls, c.first, c.count), c.text);
        for (size_t i = 0; i < c.count; ++i) {
            const letter &l = ls[c.first + i];
            EXPECT_EQ(l.x, c.x + 8 * static_cast<int>(i));
            EXPECT_EQ(l.y, c.y);
            EXPECT_EQ(l.size, 8);
            EXPECT_EQ(l.colour, c.colour);
        }
    }
}

TEST_F(pause_pictures, the_chosen_line_takes_the_bright_colour)
{
    struct chosen_case {
        bool restart;
        int32_t chosen;
        uint16_t continue_colour, quit_colour;
    };
    // The choice names a line and not its row: 2 remains QUIT GAME when RESTART is absent.
    const chosen_case cases[] = {
        {true, 0, 176, 144}, {true, 2, 144, 176}, {false, 0, 176, 144},
        {false, 2, 144, 176}, {false, 1, 144, 144},  // no RESTART line: none is chosen
    };
    for (const chosen_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.restart << " " << c.chosen);
        allow_restart(c.restart);
        const uint32_t length = console_pause_sprites(buffer.data(), 4096, c.chosen);
        const std::vector<letter> ls = letters(length);
        // Without RESTART seven entries fall away, 480 - 7 * 16 = 368, and QUIT GAME moves up one
        // row from 144 to 130.
        ASSERT_EQ(length, c.restart ? 480u : 368u);
        EXPECT_EQ(ls[5].colour, c.continue_colour);
        const letter &quit = ls.back();
        EXPECT_EQ(quit.character, 'E');
        EXPECT_EQ(quit.colour, c.quit_colour);
        EXPECT_EQ(quit.y, c.restart ? 144 : 130);
    }
}

TEST_F(pause_pictures, a_short_buffer_keeps_what_fits_and_the_end)
{
    struct room_case {
        uint32_t capacity, length;
        const char *texts;
    };
    // Whole entries count, and one is kept for the end: 111 bytes hold six, so five letters; 112
    // hold seven, so six. Below 16 not even the end fits, and nothing is written.
    const room_case cases[] = {
        {96, 96, "PAUSE"}, {111, 96, "PAUSE"}, {112, 112, "PAUSEC"}, {16, 16, ""},
        {31, 16, ""},      {32, 32, "P"},      {15, 0, ""},          {0, 0, ""},
    };
    for (const room_case &c : cases) {
        SCOPED_TRACE(c.capacity);
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        const uint32_t length = console_pause_sprites(buffer.data(), c.capacity, 0);
        ASSERT_EQ(length, c.length);
        if (length == 0) {
            EXPECT_EQ(buffer[0], 0xEE);
            continue;
        }
        expect_end(length);
        const std::vector<letter> ls = letters(length);
        EXPECT_EQ(text_of(ls, 0, ls.size()), c.texts);
        // The first byte after the end entry still has its mark, so nothing went past the returned
        // length.
        EXPECT_EQ(buffer[length], 0xEE);
    }
}

TEST_F(pause_pictures, the_network_wait_picture)
{
    const uint32_t length = console_network_wait_sprites(buffer.data(), 1024);
    // 4 large letters, 21 small ones with their spaces, and the end: 26 * 16 = 416.
    ASSERT_EQ(length, 416u);
    expect_end(length);
    const std::vector<letter> ls = letters(length);
    ASSERT_EQ(ls.size(), 25u);
    EXPECT_EQ(text_of(ls, 0, 4), "WAIT");
    EXPECT_EQ(text_of(ls, 4, 21), "A PLAYER IS NOT HEARD");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ls[i].x, 128 + 16 * i);
        EXPECT_EQ(ls[i].y, 84);
        EXPECT_EQ(ls[i].colour, 0xB0);
    }
    for (int i = 0; i < 21; ++i) {
        // The line is 21 * 8 = 168 wide and starts at (320 - 168) / 2 = 76.
        EXPECT_EQ(ls[4 + i].x, 76 + 8 * i);
        EXPECT_EQ(ls[4 + i].y, 116);
        EXPECT_EQ(ls[4 + i].size, 8);
        EXPECT_EQ(ls[4 + i].colour, 0x90);
    }
    EXPECT_EQ(console_network_wait_sprites(buffer.data(), 15), 0u);
    EXPECT_EQ(console_network_wait_sprites(buffer.data(), 100), 96u);  // W A I T A and the end
}

TEST_F(pause_pictures, pause_line_centres_and_returns_the_offset_after_it)
{
    // Offset 32 is entry 2. Three letters take it to 32 + 3 * 16 = 80, where the next line goes
    // on.
    EXPECT_EQ(pause_line(buffer.data(), 32, 4096, 50, 1, 7, "ABC"), 80u);
    EXPECT_EQ(word(2, 5), 148);  // (320 - 24) >> 1
    EXPECT_EQ(word(2, 4), 50);
    EXPECT_EQ(word(2, 7), palette | 7);
    // wider than the picture: 14 letters of 24 start left of it, (320 - 336) >> 1
    EXPECT_EQ(pause_line(buffer.data(), 0, 4096, 0, 3, 7, "ABCDEFGHIJKLMN"), 224u);
    EXPECT_EQ(static_cast<int16_t>(word(0, 5)), -8);
    EXPECT_EQ(word(0, 2) & 0x3FF, 24);
    // An empty text gives its offset back, so it takes no entry in the list.
    EXPECT_EQ(pause_line(buffer.data(), 0, 4096, 0, 1, 7, ""), 0u);
    // A letter at 16 would end at 32 and the end entry needs 16 more, 48 in all. With 47 the line
    // is refused, so the place for the end is kept here and not by the caller.
    EXPECT_EQ(pause_line(buffer.data(), 16, 47, 0, 1, 7, "ABC"), 16u);
}

}  // namespace
