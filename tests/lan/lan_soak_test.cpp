// A long game on a poor network: four machines, 10 % of datagrams lost, delays that reorder
// them, a few duplicates. Nobody may be dropped, and every reader keeps getting fresh blocks.
#include "lan_fixture.h"

#include <array>

namespace {
uint32_t counter_of(const lan_session *s, int index)
{
    uint8_t b[lan_max_block];
    if (lan_block(s, index, b) < 4)
        return 0;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

TEST_F(lan_net, four_machines_run_10000_ticks_at_10_percent_loss)
{
    wire.seed = 20261218;
    wire.faults.drop_percent = 10;
    wire.faults.duplicate_percent = 2;
    wire.faults.jitter = 3;  // 0-3 ticks: datagrams overtake each other
    start_game(4);

    std::array<std::array<uint32_t, 4>, 4> last{};  // [reader][member]: counter last read
    int older = 0, reads = 0, worst_age = 0;
    for (uint32_t t = 1; t <= 10000; ++t) {
        for (int i = 0; i < 4; ++i) {
            const uint8_t b[4] = {static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8),
                                  static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 24)};
            lan_publish(at(i), b, sizeof b);
        }
        tick(1);
        for (int r = 0; r < 4; ++r) {
            lan_session *s = at(r);
            ASSERT_EQ(lan_role_of(s), lan_in_game) << "tick " << t;
            ASSERT_EQ(s->member_count, 4) << "tick " << t;
            ASSERT_EQ(lan_problem(s), nullptr) << "tick " << t;
            lan_member m[lan_max_members];
            ASSERT_EQ(lan_game_members(s, m), 4);
            for (int g = 0; g < 4; ++g) {
                ASSERT_EQ(m[g].gone, 0) << "reader " << r << " member " << g << " tick " << t;
                if (m[g].this_machine)
                    continue;
                const uint32_t c = counter_of(s, g);
                ++reads;
                if (c < last[r][g])
                    ++older;
                last[r][g] = c;
                if (c && static_cast<int>(t - c) > worst_age)
                    worst_age = static_cast<int>(t - c);
            }
        }
    }
    EXPECT_TRUE(lan_hosting(at(0)));
    EXPECT_LT(worst_age, 40);  // 40 ticks without a fresh block would be a lost member in a race
    RecordProperty("reads", reads);
    RecordProperty("older_block_reads", older);
    RecordProperty("oldest_block_ticks", worst_age);
}
}
