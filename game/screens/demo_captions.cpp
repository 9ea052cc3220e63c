// The demo race's captions (202) and each caption shown (203).
#include "game/screens/demo_captions.h"

#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/screens/screen_objects.h"
#include "runtime/world.h"

namespace {
namespace so = screen_object;
namespace dc = demo_captions_layout;
namespace dca = demo_caption_layout;

constexpr uint32_t caption_number = 203;
enum : uint8_t { set_up = 0, running = 1 };

// The setting reads inverted: a nonzero value means there is no link.
bool link_off() { return setting_byte(settings_layout::communication) != 0; }
}  // namespace

void demo_captions_start(uint8_t caption) { so::start_child(caption_number, nullptr, caption); }

void demo_captions_head_to_head()
{
    demo_captions_start(0);
    demo_captions_start(1);
    // With the link and two machines this starts caption 3 + 2 = 5. Without the link it is caption
    // 4.
    if (link_off())
        demo_captions_start(dc::head_to_head_alone);
    else
        demo_captions_start(static_cast<uint8_t>(dc::head_to_head_linked + read8(variable_at(link_machines_address))));
}

void demo_captions_checkpoint()
{
    demo_captions_start(2);
    demo_captions_start(3);
}

void demo_captions_music_select()
{
    for (uint8_t c = 8; c <= 11; ++c)
        demo_captions_start(c);
}

void demo_captions_run()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        write32(o + dc::next_entry, dc::script);
        write16(o + dc::step_count, 0);
        so::set_state(o, running);
        // The set-up step is not counted, so the next update is step 1.
        return;
    }
    const uint32_t count = (read16(o + dc::step_count) + 1u) & 0xFFFF;
    write16(o + dc::step_count, count);
    const uint32_t entry = read32(o + dc::next_entry);
    const uint32_t step = data_read32(entry + dc::entry_step);
    // Entries must have strictly rising steps, since at most one is taken per update. If two
    // entries both had step 100, the second would be met at count 101 and end the script. The same
    // test lets a final entry with a low step, such as 0, close the script.
    if (step < count) {
        so::end(o);  // the script has ended
        return;
    }
    if (step != count)
        return;
    // The action is only compared with known values, never called as an address.
    switch (data_read32(entry + dc::entry_action)) {
    case dc::action_head_to_head: demo_captions_head_to_head(); break;
    case dc::action_checkpoint: demo_captions_checkpoint(); break;
    case dc::action_music_select: demo_captions_music_select(); break;
    default: break;  // no action of the game's: the entry is skipped
    }
    // Reached only when the entry's step has come; until then the same entry is read again on each
    // update.
    write32(o + dc::next_entry, entry + dc::entry_size);
}

void demo_caption_update()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        const uint8_t *picture = table_span(demo_caption_pictures_data, uint64_t{so::picture_record::size} * read8(o + dca::caption), so::picture_record::size);
        // The picture record sets how long the caption lasts, so captions of one group can end at
        // different times.
        write16(o + dca::life, so::set_up_picture(o, picture));
        so::set_state(o, running);
    }
    // the first step counts, as a key prompt piece's does
    if (so::count_down(o + dca::life) == 0) {
        so::end(o);
        return;
    }
    animation_advance();
    draw_object();
}
