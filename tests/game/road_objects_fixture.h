// What the tests of the road scene's objects share: the drawing fixture with the game's own
// code list installed, so that objects run by their function numbers, a screen step of the
// objects, and readers of the live objects and of the sound codes requested.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "drawing_fixture.h"
#include "game/engine/game_functions.h"
#include "game/engine/objects.h"
#include "runtime/game_code.h"
#include "sound_queue.h"

struct road_objects_fixture : drawing_fixture {
    std::array<game_code_entry, game_code_count> code{};
    game_code_list code_list{};

    void SetUp() override
    {
        drawing_fixture::SetUp();
        game_code_install(&game_own_code);
    }

    // The game's own code list with made-up program addresses for the function numbers first
    // to last, so that lists in the game data can name those handlers by address.
    static constexpr uint32_t code_address(uint32_t number) { return 0x031000 + 0x100 * number; }
    void name_code_addresses(uint32_t first, uint32_t last)
    {
        for (uint32_t i = 0; i < game_code_count; ++i)
            code[i] = game_code[i];
        for (uint32_t n = first; n <= last; ++n)
            code[n - 1].address = code_address(n);
        code_list = {code.data(), game_code_count, game_functions, game_function_count};
        game_code_install(&code_list);
    }

    // The codes waiting in the screen's sound request queue A, oldest first.
    static std::vector<uint8_t> requested() { return queued_sound_codes(); }
    static void forget_requests() { forget_sound_codes(); }

    // One screen step of the objects, the sprite list started afresh so that the step's
    // sprites are the ones after list_start and linked() counts the objects drawn.
    static void step()
    {
        write32(screen + screen_layout::sprite_position, list_start);
        write16(screen + screen_layout::objects_linked, 0);
        for (uint32_t layer = 0; layer < depth_layer_layout::count; ++layer)
            write16(screen + screen_layout::depth_layers + 4 * layer, 0);
        run_objects();
    }

    // The live objects of a function number, in slot order.
    static std::vector<uint8_t *> objects_of(uint32_t number)
    {
        std::vector<uint8_t *> found;
        for (unsigned i = 0; i < object_area_layout::slot_count; ++i)
            if (slot_use(i) && (read8(slot(i)) & object_layout::alive) &&
                read32(slot(i) + object_layout::handler) == number)
                found.push_back(slot(i));
        return found;
    }
};
