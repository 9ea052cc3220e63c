// Assets packs from outside (the pack is a file a user can write): the reader must refuse
// what is not a pack and never read or point past the buffer. The first byte of the input
// says whether the tables hash is made right, so that the fuzzer gets past that check.
#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/extract.h"
#include "asset_system/pack.h"
#include "runtime/memory.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
const uint8_t *fuzz_table_data;
const game_table_entry fuzz_tables[] = {{"fuzz_table", 0x1000, &fuzz_table_data}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    assets_tables = {fuzz_tables, 1};
    std::vector<uint8_t> pack(data + 1, data + size);
    if ((data[0] & 1) && pack.size() >= 12)
        write32(pack.data() + 8, pack_tables_hash(assets_tables, game_assets_version()));
    if (!assets_load_pack_bytes(pack.data(), pack.size())) {
        // every lookup stays inside what the pack gave
        for (uint64_t i = 0; i < sprite_block_count; i++)
            (void)sprite_word(sprite_blocks[i].first_word + sprite_blocks[i].word_count - 1);
        for (uint64_t i = 0; i < pcm_block_count; i++)
            if (pcm_blocks[i].length)
                (void)assets_pcm_byte(pcm_blocks[i].offset + pcm_blocks[i].length - 1);
        // (a piece below 0x100000 but past the repeated 256 KB is not reachable: null)
        for (uint64_t i = 0; i < program.piece_count; i++)
            if (program.pieces[i].size)
                if (const volatile uint8_t *last = data_if_any(program.pieces[i].address + program.pieces[i].size - 1))
                    (void)*last;
    }
    assets_reset();
    return 0;
}
