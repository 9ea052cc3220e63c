// The board-state hash: exactly which bytes it covers, and the hash line formats.
#include "board_fixture.h"
#include "board/hashes.h"
#include "runtime/checksums.h"

namespace {

struct state_hash : fresh_board {
    void SetUp() override
    {
        fresh_board::SetUp();
        // clear what zeb_init sets, so the covered state is all zeros
        zeb_board.video_ram[0x1FF01] = 0;
        for (auto &screen : zeb_board.mixer)
            for (uint16_t &r : screen)
                r = 0;
    }
};

// 0xE000 + 0x10FF8 work RAM, 128 KB video RAM, 0x1D00 + 0xC200 + 0x10FF8 sprite RAM,
// 64 KB palettes and 256 bytes of mixers.
constexpr size_t covered_bytes = 0xE000 + 0x10FF8 + 0x20000 + 0x1D00 + 0xC200 + 0x10FF8 + 0x10000 + 0x100;

uint64_t zero_hash()
{
    static const std::vector<uint8_t> zeros(covered_bytes);
    return fnv1a64_of(zeros.data(), zeros.size());
}

}  // namespace

TEST_F(state_hash, a_cleared_board_hashes_as_that_many_zero_bytes)
{
    EXPECT_EQ(zeb_state_hash(), zero_hash());
}

TEST_F(state_hash, bytes_outside_the_covered_ranges_change_nothing)
{
    struct skipped { uint8_t *p; const char *what; };
    const skipped cases[] = {
        {zeb_board.work_ram + 0xE000, "task token"}, {zeb_board.work_ram + 0xE007, "task token end"},
        {zeb_board.work_ram + 0x1F000, "stack"},     {zeb_board.work_ram + 0x1F800, "stack"},
        {zeb_board.work_ram + 0x1FFFF, "stack end"}, {zeb_board.sprite_ram + 0x1D00, "sprite scratch"},
        {zeb_board.sprite_ram + 0x1DFF, "sprite scratch end"}, {zeb_board.sprite_ram + 0xE000, "sprite token"},
        {zeb_board.sprite_ram + 0xE007, "sprite token end"},   {zeb_board.sprite_ram + 0x1F000, "sprite top"},
        {zeb_board.sprite_ram + 0x1FFFF, "sprite top end"},   {zeb_board.sound_ram + 0x10, "sound RAM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        *c.p = 0xA5;
        EXPECT_EQ(zeb_state_hash(), zero_hash());
        *c.p = 0;
    }
}

TEST_F(state_hash, bytes_inside_the_covered_ranges_change_it)
{
    uint8_t *const cases[] = {
        zeb_board.work_ram, zeb_board.work_ram + 0xDFFF, zeb_board.work_ram + 0xE008, zeb_board.work_ram + 0x1EFFF,
        zeb_board.video_ram, zeb_board.video_ram + 0x1FFFF, zeb_board.sprite_ram + 0x1CFF,
        zeb_board.sprite_ram + 0x1E00, zeb_board.sprite_ram + 0xDFFF, zeb_board.sprite_ram + 0xE008,
        zeb_board.sprite_ram + 0x1EFFF,
    };
    for (uint8_t *p : cases) {
        *p = 1;
        EXPECT_NE(zeb_state_hash(), zero_hash());
        *p = 0;
    }
    zeb_board.palette_ram[1][zeb_palette_entries - 1] = 0x0100;
    EXPECT_NE(zeb_state_hash(), zero_hash());
    zeb_board.palette_ram[1][zeb_palette_entries - 1] = 0;
    zeb_board.mixer[1][63] = 1;
    EXPECT_NE(zeb_state_hash(), zero_hash());
}

TEST_F(state_hash, order_of_the_parts)
{
    // a 1 as the last work RAM byte hashed, and as the first palette byte: the bytes after it differ
    zeb_board.work_ram[0x1EFFF] = 1;
    const uint64_t a = zeb_state_hash();
    zeb_board.work_ram[0x1EFFF] = 0;
    zeb_board.palette_ram[0][0] = 1;
    const uint64_t b = zeb_state_hash();
    EXPECT_NE(a, b);
    // the palette's halfwords are hashed low byte first: 0x0001 at the last mixer register
    // hashes like all zeros with one 1 byte second to last
    zeb_board.palette_ram[0][0] = 0;
    zeb_board.mixer[1][63] = 0x0001;
    std::vector<uint8_t> bytes(covered_bytes);
    bytes[covered_bytes - 2] = 1;
    EXPECT_EQ(zeb_state_hash(), fnv1a64_of(bytes.data(), bytes.size()));
}

TEST(hash_lines, formats)
{
    char line[96];
    EXPECT_EQ(zeb_hash_line(line, sizeof line, 0, 0xABCull), 19);
    EXPECT_STREQ(line, "0 0000000000000abc\n");
    zeb_hash_line(line, sizeof line, 18446744073709551615ull, 0xFEDCBA9876543210ull);
    EXPECT_STREQ(line, "18446744073709551615 fedcba9876543210\n");
    zeb_sound_hash_line(line, sizeof line, 12, 1, 0x8000000000000000ull);
    EXPECT_STREQ(line, "12 0000000000000001 8000000000000000\n");
}
