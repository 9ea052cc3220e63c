#include "runtime/game_code.h"

namespace {
constexpr game_code_list no_code = {nullptr, 0, nullptr, 0};
const game_code_list *in_use = &no_code;

// The entries with a known address, by index, ascending: a list the game cannot complete yet
// holds unknown addresses between known ones, which a search over the whole list would trip on.
uint16_t known[game_code_count];
uint32_t known_count;
}  // namespace

const game_code_list &game_code_in_use() { return *in_use; }

void game_code_install(const game_code_list *list)
{
    in_use = list ? list : &no_code;
    known_count = 0;
    // Numbers above game_code_count are the console's: a longer list has no more game entries.
    for (uint32_t i = 0; i < in_use->code_count && i < game_code_count; ++i)
        if (in_use->code[i].address != unknown_address)
            known[known_count++] = static_cast<uint16_t>(i);
}

const game_code_entry *game_code_at(uint32_t address)
{
    // Empty slots and console numbers lie outside the known span: no search for them.
    if (known_count == 0 || address < in_use->code[known[0]].address ||
        address > in_use->code[known[known_count - 1]].address)
        return nullptr;
    // A lower-bound search and an equality test.
    uint32_t lo = 0, hi = known_count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (in_use->code[known[mid]].address < address)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == known_count || in_use->code[known[lo]].address != address)
        return nullptr;
    return &in_use->code[known[lo]];
}
