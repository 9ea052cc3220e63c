// The game's data as the asset system holds it once an assets folder or pack has loaded:
// two address spaces of pieces (the main program's and the sound program's ROM data), the
// tile pens, the sprite words, the PCM samples, and the binding of the game's named tables.
// Everything is filled once on the main thread before the game starts and read-only after,
// apart from the one-word lookup caches, which the video row workers share (atomic, relaxed,
// always checked before use).
#pragma once

#include "asset_system/paths.h"

#include <atomic>
#include <cstdint>

// One contiguous stretch of ROM data.
struct asset_piece {
    uint32_t address;       // first address in the region's address space
    uint32_t size;          // bytes
    uint8_t *bytes;         // size + 1 bytes from a folder load; into the pack's buffer from a pack load
    uint8_t *units;         // null, or size + 1 unit marks (kept only for assets_dump_units)
};

struct asset_name {
    char *name;             // own copy
    uint32_t address;
};

// One address space of pieces: ascending addresses, no overlap.
struct asset_region {
    const char *folder;                  // inside the assets folder: "data" or "sound/data"
    asset_piece *pieces;                 // owned
    uint64_t piece_count;
    std::atomic<uint64_t> last_piece;    // the piece of the last successful lookup; 0 after loading
    uint64_t total_bytes;
    asset_name *names;                   // names.txt, sorted by name (byte order); empty after a pack load
    uint64_t name_count;
};

extern asset_region program;   // the main CPU's 2 MB program ROM, V60 addresses
extern asset_region sound;     // the sound CPU's 512 KB program ROM, Z80 addresses

// Tiles: 256 pen bytes (0-15) of a 16x16 tile, row by row, or null when no tileset has it.
constexpr uint32_t tile_count = 32768;
constexpr uint32_t tile_pen_bytes = 256;
extern const uint8_t *tile_pens[tile_count];

// Sprites: the 16 MB sprite space as merged blocks of 32-bit words. A word index has the
// bank (0-3) in bits 20-21 and the word within the bank in bits 0-19.
struct sprite_block {
    uint32_t first_word;
    uint32_t word_count;
    uint32_t *words;
};
constexpr uint32_t sprite_bank_count = 4;
extern sprite_block *sprite_blocks;           // sorted by first_word; no two overlap or touch
extern uint64_t sprite_block_count;
extern std::atomic<uint64_t> last_block;

// PCM samples: the 4 MB sample space, 512 twelve-byte headers then sample blocks.
constexpr uint32_t pcm_space_mask = 0x3FFFFF;
constexpr uint32_t pcm_header_bytes = 512 * 12;   // offsets 0x0000-0x17FF
struct pcm_block {
    uint32_t offset;
    uint32_t length;
    uint8_t *bytes;         // signed 8-bit samples; several blocks may share one buffer
    char *name;             // from samples.txt; null after a pack load
};
extern uint8_t pcm_headers[pcm_header_bytes];
extern pcm_block *pcm_blocks;                 // sorted by offset
extern uint64_t pcm_block_count;
extern std::atomic<uint64_t> last_pcm;

// What the video copies of the graphics (the video's own record, board/video.h).
struct graphics_source;

// The loading problem: the first one met stays and is returned by the loaders; room for a
// whole path and the words around it.
constexpr unsigned assets_problem_size = path_buffer_size + 1024;
extern char assets_problem[assets_problem_size];

// Lookups of the main program's data.
const uint8_t *data_at(uint32_t address);       // never null: no data there is fatal
// The byte data_at gives, or null where data_at would end the program: for addresses that
// another machine's record steers, where missing data is that machine's fault, not ours.
const uint8_t *data_at_or_null(uint32_t address);
const uint8_t *data_if_any(uint32_t address);   // program ROM only; null where no data is
// A pointer valid for length bytes of game data from address on, all inside the piece (or
// work RAM, or the console's data) that holds the address; the first address outside it is
// fatal as in data_at. Every read indexed by a count, an index or a walk from game data goes
// through it, so an edited piece ends in the fault instead of reading past its buffer.
const uint8_t *data_span(uint32_t address, uint32_t length);
// The same for length bytes at offset into a named table (<name>_data) or any pointer into
// the program pieces; a pointer into none of them is fatal.
const uint8_t *table_span(const uint8_t *table, uint64_t offset, uint32_t length);
// The board's reader of program ROM bytes (zeb_board.rom_byte); the lanes do not matter to it.
const uint8_t *data_byte_at(uint32_t address, uint16_t lanes);
int program_data_address(const void *pointer, uint32_t *address);
// Drops the index behind program_data_address; every change of the program region's pieces
// (a reset or a new load) calls it, since a new array can reuse the old one's place.
void assets_forget_places();
// The program ROM address a V60 address shows (the first megabyte and 0xF00000 up repeat
// the 256 KB program ROM).
uint32_t program_fold(uint32_t address);

// Lookups of the sound program's data, the PCM samples and the sprites.
const uint8_t *assets_sound_data(uint32_t address);
const uint8_t *assets_sound_byte(uint32_t address);
uint8_t assets_pcm_byte(uint32_t offset);
// The PCM sample bytes from offset on in place (zeb_board.pcm_run): as many as lie in one block
// (or in the headers) up to *count, which it sets to how many; null where no block holds the
// offset (assets_pcm_byte gives 0xFF there).
const uint8_t *assets_pcm_run(uint32_t offset, uint32_t *count);
uint32_t sprite_word(uint32_t word_index);
const uint32_t *sprite_word_run(uint32_t word_index, uint32_t count);
const graphics_source *assets_graphics();

// The piece of a region that holds an address (the cached piece first), or null.
const asset_piece *assets_find_piece(asset_region &region, uint32_t address);

uint64_t assets_piece_count();
uint64_t assets_data_bytes();
int assets_dump(const char *path);
int assets_dump_units(const char *path);
