// Prints how complete the game's lists are: the named tables and the code routines whose
// addresses are known, and the pieces the extraction writes. The README quotes these lines;
// the CTest game_lists.counts_are_the_readme_s checks that it still does.
#include "asset_system/extract.h"
#include "asset_system/game_tables.h"
#include "asset_system/sound_tables.h"
#include "runtime/game_code.h"

#include <cstdio>

namespace {

template <typename T, size_t n>
unsigned known(const T (&list)[n])
{
    unsigned count = 0;
    for (const T &entry : list)
        count += entry.address != unknown_address;
    return count;
}

}  // namespace

int main()
{
    std::printf("game tables with a known program address: %u of %u\n", known(game_tables), game_table_count);
    std::printf("sound tables with a known sound address: %u of %u\n", known(sound_tables), sound_table_count);
    std::printf("game code routines with a known program address: %u of %u\n", known(game_code_rows),
                game_code_count);
    std::printf("program pieces the extraction writes: %u (%u of them of unknown size)\n",
                extract_program_piece_count, extract_program_unknown_sizes);
    std::printf("sound pieces the extraction writes: %u (%u of them of unknown size)\n", extract_sound_piece_count,
                extract_sound_unknown_sizes);
    return 0;
}
