/*
 * Turns a path into the five ROM images in memory. rom_set_find gathers a table's files into heap
 * buffers, one slot per file, from a zip archive or else from a folder; build_images then weaves
 * the slots into the global images, after which the buffers are freed. The images are not touched
 * until the whole set has been found. The images and the problem text are shared and have no lock,
 * so two loads must not run at once.
 */
#include "asset_system/rom_set.h"

#include "asset_system/assets_files.h"
#include "asset_system/read_whole.h"
#include "runtime/checksums.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t game_program[game_program_size];
uint8_t game_sound[game_sound_size];
uint8_t game_tiles[game_tiles_size];
uint8_t game_sprites[game_sprites_size];
uint8_t game_pcm[game_pcm_size];

namespace {

constexpr uint32_t program_rom_size = 0x40000;
constexpr uint32_t data_rom_offset = 0x100000;

// Holds the text that rom_set_find returns, so a later failure overwrites it; a long file name is
// cut to fit.
char problem[96];

// Row numbers in the files table, so its rows must keep this order: the sprites take rows 7 to 14
// and the PCM files 15 and 16.
enum : uint32_t {
    program_low, program_high, data_low, data_high, sound_program, tiles_even, tiles_odd,
    sprites_first, sprites_second = sprites_first + 4, pcm_first = sprites_second + 4, pcm_second,
};
static_assert(pcm_second + 1 == rom_file_count);

// The sizes the images are built from.
constexpr bool table_fits_the_images()
{
    const rom_file *t = files;
    bool ok = t[program_low].size * 2 == program_rom_size && t[program_high].size == t[program_low].size &&
              t[data_low].size * 2 == game_program_size - data_rom_offset && t[data_high].size == t[data_low].size &&
              t[sound_program].size == game_sound_size && t[tiles_even].size * 2 == game_tiles_size &&
              t[tiles_odd].size == t[tiles_even].size && t[pcm_first].size + t[pcm_second].size == game_pcm_size;
    // Eight sprite files fill the image evenly: 0x1000000 / 8 is 0x200000 bytes from each.
    for (uint32_t f = sprites_first; f < pcm_first; f++)
        ok = ok && t[f].size * 8 == game_sprites_size;
    return ok;
}
static_assert(table_fits_the_images());

// 32-bit words of two halfwords: the next two bytes of the low file, then of the high one.
void interleave_halfwords(uint8_t *out, const uint8_t *low, const uint8_t *high, uint32_t file_size)
{
    // file_size must be even, and out needs twice that room. With i = 2, low[2] and low[3] go to
    // out[4] and out[5], and high[2] and high[3] to out[6] and out[7].
    for (uint32_t i = 0; i < file_size; i += 2) {
        out[2 * i] = low[i];
        out[2 * i + 1] = low[i + 1];
        out[2 * i + 2] = high[i];
        out[2 * i + 3] = high[i + 1];
    }
}

void build_images(uint8_t *const *f)
{
    interleave_halfwords(game_program, f[program_low], f[program_high], files[program_low].size);
    interleave_halfwords(game_program + data_rom_offset, f[data_low], f[data_high], files[data_low].size);
    // Must follow the program's interleaving, since it copies what that wrote.
    game_data_mirror();
    std::memcpy(game_sound, f[sound_program], game_sound_size);
    for (uint32_t i = 0; i < files[tiles_even].size; i++) {
        game_tiles[2 * i] = f[tiles_even][i];
        game_tiles[2 * i + 1] = f[tiles_odd][i];
    }
    // units of 8 bytes, two from each file of a group of four; the second group fills the
    // second half
    for (uint32_t half = 0; half < 2; half++) {
        uint8_t *out = game_sprites + half * (game_sprites_size / 2);
        const uint32_t first = sprites_first + 4 * half;
        for (uint32_t u = 0; u < files[first].size / 2; u++)
            for (uint32_t k = 0; k < 4; k++) {
                // For u = 1 and k = 2, bytes 2 and 3 of the group's third file land at out[12] and
                // out[13].
                out[8 * u + 2 * k] = f[first + k][2 * u];
                out[8 * u + 2 * k + 1] = f[first + k][2 * u + 1];
            }
    }
    std::memcpy(game_pcm, f[pcm_first], files[pcm_first].size);
    std::memcpy(game_pcm + files[pcm_first].size, f[pcm_second], files[pcm_second].size);
}

void free_slots(uint8_t **slots, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        std::free(slots[i]);
        // A null slot can pass through here again without a double free.
        slots[i] = nullptr;
    }
}

} // namespace

void game_data_mirror()
{
    for (uint32_t copy = 1; copy < 4; copy++)
        std::memcpy(game_program + copy * program_rom_size, game_program, program_rom_size);
}

int read_zip(const uint8_t *archive, uint64_t size, uint8_t *slots[rom_file_count])
{
    return zip_read_files(archive, size, files, rom_file_count, slots);
}

const char *rom_set_find(const char *path, const rom_file *table, uint32_t count, uint8_t **slots)
{
    // The slots may come in uninitialised, and both the zip reader and free_slots need them null.
    for (uint32_t i = 0; i < count; i++)
        slots[i] = nullptr;
    uint64_t size = 0;
    // Whatever read_whole refuses, a missing path as well as a folder, is tried as a folder and
    // ends in the "no NAME" text below.
    if (uint8_t *archive = read_whole(path, &size)) {
        const int read = zip_read_files(archive, size, table, count, slots);
        std::free(archive);
        if (!read) {
            free_slots(slots, count);
            return "not a .zip";
        }
    } else {
        char file[assets_path_size];
        for (uint32_t i = 0; i < count; i++) {
            // a path too long for the buffer is no file of the set
            if (!assets_path(file, path, table[i].name))
                continue;
            uint8_t *data = read_whole(file, &size);
            if (data != nullptr && size == table[i].size && crc32_of(data, size) == table[i].crc32)
                slots[i] = data;
            else
                std::free(data);
        }
        if (assets_path(file, path, "tamzel.zip"))
            if (uint8_t *archive = read_whole(file, &size)) {
                // The result is not needed: a file the archive does not supply leaves its slot
                // null for the check below.
                zip_read_files(archive, size, table, count, slots);
                std::free(archive);
            }
    }
    for (uint32_t i = 0; i < count; i++)
        if (slots[i] == nullptr) {
            std::snprintf(problem, sizeof problem, "no %s (or not this version of it)", table[i].name);
            free_slots(slots, count);
            return problem;
        }
    return nullptr;
}

const char *game_rom_set_load(const char *path)
{
    uint8_t *slots[rom_file_count];
    if (const char *p = rom_set_find(path, files, rom_file_count, slots))
        return p;
    build_images(slots);
    free_slots(slots, rom_file_count);
    return nullptr;
}
