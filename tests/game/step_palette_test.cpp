// Objects cycling their colours along a palette step list.
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "game/screens/step_palette.h"

namespace {
namespace ol = object_layout;

struct palette_steps : engine_fixture {
    static constexpr uint32_t list = 0x160000;
    uint8_t *o = nullptr;

    void SetUp() override
    {
        engine_fixture::SetUp();
        o = start_object();
        current_object = o;
        write32(o + palette_step_next, list);
    }
    std::vector<uint16_t> steps(unsigned n)
    {
        std::vector<uint16_t> palettes;
        for (unsigned k = 0; k < n; ++k) {
            step_palette();
            palettes.push_back(read16(o + ol::palette));
        }
        return palettes;
    }
};

TEST_F(palette_steps, each_step_takes_the_next_entry_and_moves_on_two_bytes)
{
    image.put_halfwords(list, {0x21, 0x22, 0x23});
    EXPECT_EQ(steps(3), (std::vector<uint16_t>{0x21, 0x22, 0x23}));
    EXPECT_EQ(read32(o + palette_step_next), list + 6);
}

TEST_F(palette_steps, a_negative_entry_jumps_back_from_the_address_after_it_and_takes_the_entry_there)
{
    // -8 after the third entry: 0x160008 - 8 is the list's start, so the three repeat
    image.put_halfwords(list, {0x21, 0x22, 0x23, -8});
    EXPECT_EQ(steps(7), (std::vector<uint16_t>{0x21, 0x22, 0x23, 0x21, 0x22, 0x23, 0x21}));
    EXPECT_EQ(read32(o + palette_step_next), list + 2);
}

TEST_F(palette_steps, a_jump_may_hold_on_the_last_entry)
{
    // -4 lands on the entry before the jump: it shows for good
    image.put_halfwords(list, {0x30, 0x31, -4});
    EXPECT_EQ(steps(5), (std::vector<uint16_t>{0x30, 0x31, 0x31, 0x31, 0x31}));
}

TEST_F(palette_steps, the_entry_at_a_jumps_target_is_taken_as_it_is)
{
    // only one jump a step: a jump onto a jump takes its value as the palette
    image.put_halfwords(list, {-2, 0x40});
    EXPECT_EQ(steps(1), std::vector<uint16_t>{0xFFFE});
    EXPECT_EQ(read32(o + palette_step_next), list + 2);
}
}  // namespace
