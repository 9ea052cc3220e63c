/*
 * Turns the ROM images held in memory into an assets folder of PNG pictures, WAV samples, JSON
 * descriptions and text lists. An extraction first loads the ROM set, then runs one writer after
 * another, each reading its own image, and stops at the first that fails. The text writers share a
 * small file wrapper that is opened, written and then either closed or dropped, and whichever step
 * fails leaves its message in extract_problem through extract_report. The order matters at the
 * end: the program region and then version.txt come last, so a run that breaks off early leaves no
 * data/layout.json behind.
 */
#include "asset_system/extract.h"

#include "asset_system/assets_files.h"
#include "asset_system/png_write.h"
#include "asset_system/rom_set.h"
#include "runtime/checksums.h"
#include "runtime/memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

// The header's extern declaration is what gives this const object external linkage; without it, a
// const at namespace scope would be visible in this file alone.
const extract_lists extract_game_lists = {extract_program_pieces, extract_program_piece_count, extract_sound_pieces,
                                          extract_sound_piece_count};

namespace {

// Each list ascends without overlap, every piece inside one ROM: the program ROM or the data
// ROM (nothing lies in the copies between them), or the sound ROM.
constexpr bool pieces_in_order(const extract_piece *list, uint32_t count, bool program_list)
{
    // Sums are kept in 64 bits because a 32-bit one could wrap: address 0x10 with size 0xFFFFFFFF
    // would end at 0xF and seem to fit.
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; i++) {
        const extract_piece &p = list[i];
        const uint64_t last = uint64_t{p.address} + p.size;
        // A program piece may not run out of the program ROM: one at 0x3FFF0 of 0x20 bytes ends at
        // 0x40010, past the first limit, and its start is below the data ROM, so it is refused.
        const bool in_rom = !program_list ? last <= extract_sound_rom_end
                                          : last <= extract_program_rom_end ||
                                                (p.address >= extract_data_rom_start && last <= extract_data_rom_end);
        if (p.size == 0 || p.address < end || !in_rom)
            return false;
        end = last;
    }
    return true;
}
// Checked while compiling, so a bad row in the piece list stops the build. Two rows at one address
// are caught here too, when the first has an unknown size: it resolves to 0 bytes.
static_assert(pieces_in_order(extract_program_pieces, extract_program_piece_count, true));
static_assert(pieces_in_order(extract_sound_pieces, extract_sound_piece_count, false));
// Ties the limits used for the lists to the sizes of the images that write_region is later given.
static_assert(extract_data_rom_end == game_program_size && extract_sound_rom_end == game_sound_size);

// A tile is 16 by 16 pixels at 4 bits, so 128 bytes; 2048 of them, 32 across and 64 down, fill a
// 512 by 1024 picture whose rows take 256 bytes.
constexpr uint32_t tiles_per_set = 0x800;
constexpr uint32_t tile_bytes = 128;
constexpr uint32_t tileset_width = 512, tileset_height = 1024, tileset_row_bytes = 256;
// At 128 bytes a row, 256 pixels of 4 bits, a bank holds 32768 rows.
constexpr uint32_t sprite_bank_bytes = 0x400000;
constexpr uint32_t sprite_row_bytes = 128;
constexpr uint32_t sprite_rows = sprite_bank_bytes / sprite_row_bytes;
// The headers fill the first 6144 bytes (0x1800) of the sample image, so the search for samples
// begins behind them.
constexpr uint32_t sample_headers_bytes = 512 * 12;
constexpr uint32_t sample_gap = 1024; // this many 0xFF bytes or more end a sample
// A shorter piece is written out in hex even when all its bytes are equal.
constexpr uint32_t fill_piece_least = 16;

// A full path in the assets folder; a path that would be cut is reported as not writable.
bool path_in(char (&out)[assets_path_size], const char *folder, const char *relative)
{
    if (assets_path(out, folder, relative))
        return true;
    extract_report("%s/%s cannot be written", folder, relative);
    return false;
}

// Makes every missing folder of a path; failures show later, when a file cannot be opened.
void make_folders(const char *path)
{
    // Works on a copy, since each slash is cut to a NUL in turn: "a/b/c" makes "a", then "a/b",
    // and the call after the loop makes "a/b/c". The scan starts at the second character so that a
    // leading slash does not give an empty path.
    char p[assets_path_size];
    std::snprintf(p, sizeof p, "%s", path);
    for (char *c = p + 1; *c; c++)
        if (*c == '/') {
            *c = '\0';
            // The result is ignored because mkdir also fails for a folder that is already there.
            mkdir(p, 0755);
            *c = '/';
        }
    mkdir(p, 0755);
}

// A text file being written: every failure names the file.
struct text_file {
    // Null while nothing is open, which drop_text relies on.
    FILE *file;
    char path[assets_path_size];
    // Set by the first failed write, so that later ones stay silent and close_text still answers
    // false.
    bool failed;
};

bool open_text(text_file &t, const char *folder, const char *relative)
{
    // Cleared before the path is built, so that drop_text may be called whichever step fails.
    t.file = nullptr;
    t.failed = false;
    if (!path_in(t.path, folder, relative))
        return false;
    t.file = std::fopen(t.path, "wb");
    if (t.file == nullptr) {
        extract_report("%s cannot be written", t.path);
        return false;
    }
    return true;
}

// The attribute lets the compiler check the arguments from the third parameter on against the
// format in the second.
bool put_text(text_file &t, const char *format, ...) __attribute__((format(printf, 2, 3)));
bool put_text(text_file &t, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(t.file, format, args);
    va_end(args);
    // A good result only means that the text reached the stream's buffer; an error while it is
    // flushed shows up in close_text.
    if (n < 0 && !t.failed) {
        t.failed = true;
        extract_report("%s cannot be written", t.path);
    }
    return n >= 0;
}

bool close_text(text_file &t)
{
    // Asked before fclose, after which the stream may no longer be used.
    const bool had_error = std::ferror(t.file) != 0;
    // fclose stands first in the condition so that the file is closed even when an earlier write
    // failed.
    const bool ok = std::fclose(t.file) == 0 && !t.failed && !had_error;
    t.file = nullptr;
    if (!ok)
        extract_report("%s cannot be written", t.path);
    return ok;
}

// Closes a file that is abandoned after a failure; its own failures no longer matter.
void drop_text(text_file &t)
{
    if (t.file != nullptr)
        std::fclose(t.file);
    t.file = nullptr;
}

// A text file opened and its first line written; false, with nothing left open, on a failure.
bool open_with_line(text_file &t, const char *folder, const char *relative, const char *first_line)
{
    // The line goes through "%s" so that a percent sign in it would be plain text, not a format.
    if (open_text(t, folder, relative) && put_text(t, "%s", first_line))
        return true;
    drop_text(t);
    return false;
}

// A text file closed after its last line, or dropped after a failure; whether all went well.
bool finish_text(text_file &t, bool ok)
{
    // On the failing path nothing is reported here, as the step that failed has already set the
    // problem.
    if (ok)
        return close_text(t);
    drop_text(t);
    return false;
}

// The opening of a list of pictures: the buffer they are built in ("no memory for" what), then
// the list file and its first line. Null, with the problem set and nothing left open, on a failure.
uint8_t *open_pictures(const char *folder, uint64_t buffer_bytes, const char *what, text_file &list,
                       const char *relative, const char *first_line)
{
    // Set before the allocation, so that the list counts as not open if there is no memory.
    list.file = nullptr;
    // The memory is not cleared: a caller must fill each byte that it passes on to write_png.
    auto *buffer = static_cast<uint8_t *>(std::malloc(buffer_bytes));
    if (buffer == nullptr) {
        extract_report("no memory for %s", what);
        return nullptr;
    }
    // On a failure open_with_line has already dropped the file, so only the buffer is left to
    // free.
    if (!open_with_line(list, folder, relative, first_line)) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

// The closing: the buffer freed, and the list closed, or dropped after a failure.
bool close_pictures(uint8_t *buffer, text_file &list, bool ok)
{
    std::free(buffer);
    return finish_text(list, ok);
}

// One buffer serves all 16 pictures (0x8000 tiles, 0x800 each). It needs no clearing between them,
// because the 2048 tiles of a set cover the whole picture.
bool write_tilesets(const char *folder)
{
    text_file list;
    uint8_t *picture = open_pictures(folder, tileset_row_bytes * tileset_height, "the tilesets", list,
                                     "tilesets/tilesets.txt",
                                     "# The tile chips' tiles, 2048 a tileset: NAME FIRST-LAST (the game's first "
                                     "run took them out of the ROM set)\n");
    if (picture == nullptr)
        return false;
    // a tile row's 8 bytes in the tile image, in the order the pixels go left to right
    static constexpr uint32_t byte_order[8] = {0, 2, 1, 3, 4, 6, 5, 7};
    bool ok = true;
    for (uint32_t first = 0; ok && first < 0x8000; first += tiles_per_set) {
        for (uint32_t j = 0; j < tiles_per_set; j++) {
            const uint8_t *tile = game_tiles + (first + j) * tile_bytes;
            // Tiles run left to right, then down: tile 33 of a set lands at x 16, y 16. Two pixels
            // share a byte, so its first row starts at byte 16 * 256 + 8 of the picture.
            const uint32_t x = (j % 32) * 16, y = (j / 32) * 16;
            for (uint32_t r = 0; r < 16; r++) {
                uint8_t *out = picture + (y + r) * tileset_row_bytes + x / 2;
                // Bytes 1 and 2 change places, as do 5 and 6; in row 3, output byte 1 is tile byte
                // 26.
                for (uint32_t k = 0; k < 8; k++)
                    out[k] = tile[r * 8 + byte_order[k]];
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "tilesets/tiles_%04X.png", first);
        // The list gets its line only after the picture is written. For first 0x0800 it reads
        // "tiles_0800 0800-0FFF", as a multiple of 0x800 leaves the low eleven bits free for the
        // OR.
        ok = write_png(folder, name, tileset_width, tileset_height, picture, tileset_row_bytes) &&
             put_text(list, "tiles_%04X %04X-%04X\n", first, first, first | 0x7FF);
    }
    return close_pictures(picture, list, ok);
}

// The whole width must be 0xFF: a single other byte makes the row part of a frame.
bool row_is_blank(const uint8_t *row)
{
    for (uint32_t i = 0; i < sprite_row_bytes; i++)
        if (row[i] != 0xFF)
            return false;
    return true;
}

// One bank's frames: each run of rows that are not blank, appended to the sheet.
bool write_sprite_bank(const char *folder, uint32_t bank, uint8_t *sheet, text_file &sheets)
{
    char json_name[48], png_name[48];
    std::snprintf(json_name, sizeof json_name, "sprites/bank_%u.json", bank);
    std::snprintf(png_name, sizeof png_name, "sprites/bank_%u.png", bank);
    text_file json;
    // Opened before it is known whether the bank has any frames; an empty bank's file is removed
    // again below.
    if (!open_with_line(json, folder, json_name, "{\n \"bits\": 4,\n \"frames\": ["))
        return false;
    const uint8_t *rows = game_sprites + bank * sprite_bank_bytes;
    uint32_t sheet_rows = 0, frames = 0;
    // The loop has no step of its own, since both branches move r on. Rows are only ever left out,
    // so sheet_rows never passes r and the sheet cannot outgrow its bank-sized buffer.
    for (uint32_t r = 0; r < sprite_rows;) {
        if (row_is_blank(rows + r * sprite_row_bytes)) {
            r++;
            continue;
        }
        // Row r is known not to be blank, so the inner loop takes at least one row and no frame
        // has height 0.
        const uint32_t first = r;
        while (r < sprite_rows && !row_is_blank(rows + r * sprite_row_bytes))
            r++;
        const uint32_t height = r - first;
        std::memcpy(sheet + sheet_rows * sprite_row_bytes, rows + first * sprite_row_bytes, height * sprite_row_bytes);
        // "y" is the place in the packed sheet, while "word" keeps the place in the chips in units
        // of 4 bytes: 32 to a row and 0x100000 to a bank. Row 16 of bank 2 gives 512 + 0x200000,
        // written "200200".
        if (!put_text(json, "%s\n  {\"x\": 0, \"y\": %u, \"width\": %u, \"height\": %u, \"word\": \"%06X\"}",
                      frames ? "," : "", sheet_rows, 256u, height, first * 32 + (bank << 20))) {
            drop_text(json);
            return false;
        }
        sheet_rows += height;
        frames++;
    }
    if (!put_text(json, "\n ]\n}\n")) {
        drop_text(json);
        return false;
    }
    // close_text closes the file even when it answers false, so there is nothing to drop here.
    if (!close_text(json))
        return false;
    // A bank without frames is a success: it gets no picture and no line in sheets.txt, and its
    // JSON file goes. The path is still valid after the close.
    if (frames == 0) {
        std::remove(json.path);
        return true;
    }
    return write_png(folder, png_name, 256, sheet_rows, sheet, sprite_row_bytes) &&
           put_text(sheets, "bank_%u\n", bank);
}

// The four banks share one buffer, large enough for a bank with no blank row at all; each bank
// starts again at its top.
bool write_sprites(const char *folder)
{
    text_file sheets;
    uint8_t *sheet = open_pictures(folder, sprite_bank_bytes, "the sprites", sheets, "sprites/sheets.txt",
                                   "# The sprite sheets, a bank of the sprite chips each: NAME.png and NAME.json "
                                   "beside this file (the game's first run took them out of the ROM set)\n");
    if (sheet == nullptr)
        return false;
    bool ok = true;
    for (uint32_t bank = 0; ok && bank < 4; bank++)
        ok = write_sprite_bank(folder, bank, sheet, sheets);
    return close_pictures(sheet, sheets, ok);
}

// Builds the whole file in memory and writes it in one go. Flipping the top bit shifts signed
// samples to unsigned ones: 0x80 (-128) becomes 0, and 0 becomes 0x80, the middle.
bool write_wav(const char *folder, const char *relative, const uint8_t *samples, uint32_t count)
{
    // A RIFF chunk takes an even number of bytes in the file, but its size field leaves out the
    // padding. For 5 samples the file has 50 bytes, the RIFF size is 42 and the data size stays 5.
    const uint32_t pad = count & 1;
    const uint64_t size = 44 + uint64_t{count} + pad;
    auto *wav = static_cast<uint8_t *>(std::malloc(size));
    if (wav == nullptr) {
        extract_report("no memory for %s", relative);
        return false;
    }
    std::memcpy(wav, "RIFF", 4);
    write32(wav + 4, count + pad + 36);
    std::memcpy(wav + 8, "WAVEfmt ", 8);
    write32(wav + 16, 16);
    write16(wav + 20, 1);     // PCM
    write16(wav + 22, 1);     // one channel
    write32(wav + 24, 44100); // samples a second
    write32(wav + 28, 44100); // bytes a second
    write16(wav + 32, 1);     // block size
    write16(wav + 34, 8);     // bits a sample
    std::memcpy(wav + 36, "data", 4);
    write32(wav + 40, count);
    // the sample ROM's signed bytes as unsigned 8-bit PCM
    for (uint32_t i = 0; i < count; i++)
        wav[44 + i] = samples[i] ^ 0x80;
    // malloc leaves this byte unset, and it is written out with the rest.
    if (pad)
        wav[44 + count] = 0;
    char path[assets_path_size];
    // path_in reports its own failure, so the message below covers only opening, writing and
    // closing.
    bool ok = path_in(path, folder, relative);
    if (ok) {
        FILE *f = std::fopen(path, "wb");
        ok = f != nullptr && std::fwrite(wav, 1, size, f) == size;
        // The close is tried even after a short write, and its own failure counts, as buffered
        // bytes may be lost in it.
        if (f != nullptr && std::fclose(f) != 0)
            ok = false;
        if (!ok)
            extract_report("%s cannot be written", path);
    }
    std::free(wav);
    return ok;
}

// Cuts the sample image at its long runs of 0xFF. Each sample is named by its offset, which keeps
// the names apart.
bool write_samples(const char *folder)
{
    text_file list;
    if (!open_with_line(list, folder, "sound/samples/samples.txt",
                        "# The Ondrel's samples: OFFSET LENGTH NAME, in hex (the game's first run took them out of "
                        "the ROM set)\n"))
        return false;
    uint32_t at = sample_headers_bytes;
    while (at < game_pcm_size) {
        // Filler is passed over byte by byte, so no sample begins with 0xFF.
        if (game_pcm[at] == 0xFF) {
            at++;
            continue;
        }
        // the sample ends after its last byte that is not 0xFF before a long run of 0xFF
        const uint32_t start = at;
        // end follows the last byte that is not 0xFF, while run counts the 0xFF bytes since. With
        // one sound byte at 0x1800, 1023 filler bytes and another sound byte, the sample is 0x401
        // long; with 1024 filler bytes it ends at 0x1801.
        uint32_t end = at + 1, run = 0;
        for (uint32_t i = at + 1; i < game_pcm_size && run < sample_gap; i++) {
            if (game_pcm[i] == 0xFF) {
                run++;
            } else {
                run = 0;
                end = i + 1;
            }
        }
        char name[32], relative[64];
        std::snprintf(name, sizeof name, "pcm_%06X", start);
        std::snprintf(relative, sizeof relative, "sound/samples/%s.wav", name);
        if (!write_wav(folder, relative, game_pcm + start, end - start) ||
            !put_text(list, "%06X %06X %s\n", start, end - start, name)) {
            drop_text(list);
            return false;
        }
        // end is at least one past the start, so the search moves on; the filler behind the sample
        // is skipped at the loop's top.
        at = end;
    }
    return close_text(list);
}

bool write_headers(const char *folder)
{
    text_file t;
    if (!open_with_line(t, folder, "sound/samples/headers.txt",
                        "# The Ondrel's 512 sample headers by their fields (the game's first run took them out of "
                        "the ROM set)\n"))
        return false;
    for (uint32_t n = 0; n < 512; n++) {
        // Headers are 12 bytes each, from the very start of the sample image.
        const uint8_t *b = game_pcm + n * 12;
        // Multi-byte fields have their high byte first. The first byte is shared: bytes 41 23 45
        // give at=012345 from the low 21 bits and format=2 from the top three. The length is
        // stored negated in 16 bits, so FF F0 is printed as 10 and 00 00 as 10000.
        if (!put_text(t,
                      "%03X fixed at=%06X loop=%04X length=%X format=%X lfo_vibrato=%02X attack=%X decay1=%X "
                      "decay_level=%X decay2=%X key_rate_scale=%X release=%X lfo_amplitude=%02X\n",
                      n, (b[0] & 0x1Fu) << 16 | b[1] << 8 | b[2], b[3] << 8 | b[4], 0x10000u - (b[5] << 8 | b[6]),
                      b[0] >> 5, b[7], b[8] >> 4, b[8] & 0x0Fu, b[9] >> 4, b[9] & 0x0Fu, b[10] >> 4, b[10] & 0x0Fu,
                      b[11])) {
            drop_text(t);
            return false;
        }
    }
    return close_text(t);
}

// write_region asks this once for pieces.txt and once for layout.json, and both must get the same
// answer: a piece left out of the first has to be a "fill" in the second. The size test also keeps
// bytes[0] from being read for an empty piece.
bool is_fill_piece(const uint8_t *bytes, uint32_t size)
{
    if (size < fill_piece_least)
        return false;
    for (uint32_t i = 1; i < size; i++)
        if (bytes[i] != bytes[0])
            return false;
    return true;
}

bool write_version(const char *folder, uint32_t version)
{
    text_file t;
    char line[16];
    std::snprintf(line, sizeof line, "%08X\n", version);
    return open_with_line(t, folder, "version.txt", line) && close_text(t);
}

} // namespace

// Checks the list, then writes the three files one after another through the same text_file, each
// closed before the next is opened.
int write_region(const char *assets_folder, const char *region_folder, const uint8_t *image, uint32_t image_size,
                 const extract_piece *pieces, uint32_t count)
{
    // The compile-time checks cover only the built-in lists, while a caller may pass its own. This
    // runs before any file is opened, so a bad list leaves the region's files untouched.
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; i++) {
        const extract_piece &p = pieces[i];
        if (p.size == 0 || p.address < end || uint64_t{p.address} + p.size > image_size) {
            extract_report("the piece %s of the game's data is not in the ROM set", p.name);
            return 0;
        }
        end = uint64_t{p.address} + p.size;
    }
    char relative[assets_path_size];
    text_file t;

    std::snprintf(relative, sizeof relative, "%s/pieces.txt", region_folder);
    bool ok = open_text(t, assets_folder, relative) &&
              put_text(t, "# The pieces of %s, a section each: their bytes in hex (the game's first run took them "
                          "out of the ROM set)\n",
                       region_folder);
    for (uint32_t i = 0; ok && i < count; i++) {
        const extract_piece &p = pieces[i];
        const uint8_t *bytes = image + p.address;
        if (is_fill_piece(bytes, p.size))
            continue;
        ok = put_text(t, "======== %s (%06X) ========\n", p.name, p.address);
        // 32 bytes a line: "XX XX ... XX\n"
        char line[32 * 3];
        for (uint32_t at = 0; ok && at < p.size; at += 32) {
            // The last line may be shorter: a piece of 40 bytes gives lines of 32 and 8.
            const uint32_t n = p.size - at < 32 ? p.size - at : 32;
            for (uint32_t k = 0; k < n; k++) {
                static constexpr char hex[] = "0123456789ABCDEF";
                line[3 * k] = hex[bytes[at + k] >> 4];
                line[3 * k + 1] = hex[bytes[at + k] & 0xF];
                line[3 * k + 2] = k + 1 == n ? '\n' : ' ';
            }
            // line has no terminating NUL, so the precision is what bounds the read: 3 characters
            // a byte, the last one being the newline.
            ok = put_text(t, "%.*s", static_cast<int>(3 * n), line);
        }
    }
    if (!finish_text(t, ok))
        return 0;

    std::snprintf(relative, sizeof relative, "%s/names.txt", region_folder);
    if (!open_with_line(t, assets_folder, relative,
                        "# NAME ADDRESS: none, as no piece in pieces.txt gives an address by a name\n") ||
        !close_text(t))
        return 0;

    std::snprintf(relative, sizeof relative, "%s/layout.json", region_folder);
    ok = open_with_line(t, assets_folder, relative, "{\n \"base\": \"000000\",\n \"pieces\": [\n");
    for (uint32_t i = 0; ok && i < count; i++) {
        const extract_piece &p = pieces[i];
        const uint8_t *bytes = image + p.address;
        // JSON allows no comma after the last piece.
        const char *comma = i + 1 < count ? "," : "";
        if (is_fill_piece(bytes, p.size))
            ok = put_text(t,
                          "  {\"address\": \"%06X\", \"name\": \"%s\", \"size\": %u, \"format\": \"fill\", "
                          "\"fill\": \"%02X\"}%s\n",
                          p.address, p.name, p.size, bytes[0], comma);
        else
            ok = put_text(t,
                          "  {\"address\": \"%06X\", \"name\": \"%s\", \"size\": %u, \"format\": \"bytes\", "
                          "\"file\": \"pieces.txt\", \"section\": \"%s\"}%s\n",
                          p.address, p.name, p.size, p.name, comma);
    }
    ok = ok && put_text(t, " ]\n}\n");
    if (!finish_text(t, ok))
        return 0;
    return 1;
}

uint32_t assets_version_of(const extract_lists &lists)
{
    uint32_t h = fnv1a32_basis;
    // The hash is captured by reference, so the sound list continues from where the program list
    // ended.
    const auto add = [&h](const extract_piece *list, uint32_t count) {
        for (uint32_t i = 0; i < count; i++) {
            h = fnv1a32_u32(h, list[i].address);
            h = fnv1a32_u32(h, list[i].size);
            // The NUL marks where a name ends, so its last letters cannot run together with the
            // next piece's address.
            h = fnv1a32_extend(h, list[i].name, std::strlen(list[i].name) + 1);
        }
    };
    add(lists.program, lists.program_count);
    add(lists.sound, lists.sound_count);
    return h;
}

// Equals the number game_assets_extract puts in version.txt, as both hash the same lists.
uint32_t game_assets_version() { return assets_version_of(extract_game_lists); }

const char *assets_extract_images(const char *assets_folder, const extract_lists &lists)
{
    // Clears what an earlier extraction may have left.
    extract_problem[0] = '\0';
    char path[assets_path_size];
    for (const char *folder : {"tilesets", "sprites", "sound/samples", "sound/data", "data"})
        if (assets_path(path, assets_folder, folder))
            make_folders(path);
    // a folder without data/layout.json is no assets folder until this extraction is done
    if (assets_path(path, assets_folder, "data/layout.json"))
        std::remove(path);

    // The && chain fixes the order and stops at the first failure. The program region comes after
    // all the other assets because its layout.json, removed above, marks the folder as complete.
    const bool ok = write_tilesets(assets_folder) && write_sprites(assets_folder) && write_samples(assets_folder) &&
                    write_headers(assets_folder) &&
                    write_region(assets_folder, "sound/data", game_sound, game_sound_size, lists.sound,
                                 lists.sound_count) &&
                    write_region(assets_folder, "data", game_program, game_program_size, lists.program,
                                 lists.program_count) &&
                    write_version(assets_folder, assets_version_of(lists));
    // The text lies in a shared buffer that the next extraction clears, so a caller that keeps it
    // must copy it.
    return ok ? nullptr : extract_problem;
}

const char *assets_extract(const char *rom_set, const char *assets_folder, const extract_lists &lists)
{
    // A problem with the ROM set is returned before anything in the assets folder is touched.
    if (const char *problem = game_rom_set_load(rom_set))
        return problem;
    return assets_extract_images(assets_folder, lists);
}

const char *game_assets_extract(const char *rom_set, const char *assets_folder)
{
    return assets_extract(rom_set, assets_folder, extract_game_lists);
}
