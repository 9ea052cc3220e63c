/*
 * Records palette and tile-page calls through note into one fixed array, which a test resets, lets
 * the code fill and then reads by count or by kind. The doubles change no palette or tile; only
 * start_palette_fade does more, since its caller expects an object back.
 */
#include "support/palette_doubles.h"

#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/unpacker.h"

palette_doubles_record palette_doubles;

namespace {
using kind = palette_doubles_record::call::kind;

void note(kind what, uint32_t list, uint32_t groups = 0, uint32_t period = 0, uint32_t target = 0, uint32_t offset = 0)
{
    // Calls past the 64 places are dropped but still counted, so after 70 calls count is 70 while
    // entries 0 to 63 are held; a reader has to stop at most.
    if (palette_doubles.count < palette_doubles_record::most)
        palette_doubles.calls[palette_doubles.count] = {what, list, groups, period, target, offset};
    ++palette_doubles.count;
}
}  // namespace

void palette_doubles_reset() { palette_doubles = {}; }

uint32_t palette_double_calls(kind what, uint32_t (&lists)[palette_doubles_record::most])
{
    // The result is how many entries of lists were filled; those after it keep the caller's
    // values.
    uint32_t n = 0;
    for (uint32_t i = 0; i < palette_doubles.count && i < palette_doubles_record::most; ++i)
        if (palette_doubles.calls[i].what == what)
            lists[n++] = palette_doubles.calls[i].list;
    return n;
}

void queue_palette_list(uint32_t list) { note(kind::queue_list, list); }
void start_palette_fades(uint32_t list) { note(kind::fades, list); }
void road_surface_fade_back(uint32_t list) { note(kind::fade_back, list); }
void race_background_fade_palettes(uint32_t list) { note(kind::background_fades, list); }
void queue_tile_pages(uint32_t list) { note(kind::queue_tiles, list); }
void unpack_tile_pages(uint32_t list) { note(kind::unpack_tiles, list); }

// A fade object is a started object; the double gives it no handler of its own.
uint8_t *start_palette_fade(uint32_t groups, uint32_t period, uint32_t source, uint32_t target, uint32_t offset)
{
    note(kind::fade, source, groups, period, target, offset);
    return start_object();
}
