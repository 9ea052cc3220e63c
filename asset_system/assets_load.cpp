// Loading an assets folder (see assets_load.h).
#include "asset_system/assets_load.h"

#include "asset_system/assets.h"
#include "asset_system/assets_files.h"
#include "asset_system/hex_digits.h"
#include "asset_system/json.h"
#include "asset_system/midi.h"
#include "asset_system/piece_formats.h"
#include "asset_system/png_read.h"
#include "asset_system/samples.h"
#include "asset_system/sheets.h"
#include "asset_system/tilesets.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------
// The collections' lifetime

game_table_list assets_tables = {game_tables, game_table_count};

namespace {

void empty_region(asset_region &r)
{
    r.pieces = nullptr;
    r.piece_count = 0;
    r.last_piece.store(0, std::memory_order_relaxed);
    r.total_bytes = 0;
    r.names = nullptr;
    r.name_count = 0;
}

}  // namespace

// Clears the pointers and counts that refer to loaded data first and frees the buffers behind them
// last, so nothing is left pointing at freed memory. The bound tables' targets become null here
// and stay so until tables are bound again.
void assets_reset()
{
    for (uint32_t i = 0; i < assets_tables.count; i++)
        *assets_tables.tables[i].target = nullptr;
    empty_region(program);
    empty_region(sound);
    assets_forget_places();
    std::memset(tile_pens, 0, sizeof tile_pens);
    sprite_blocks = nullptr;
    sprite_block_count = 0;
    last_block.store(0, std::memory_order_relaxed);
    std::memset(pcm_headers, 0, sizeof pcm_headers);
    pcm_blocks = nullptr;
    pcm_block_count = 0;
    last_pcm.store(0, std::memory_order_relaxed);
    assets_free_owned();
}

// ---------------------------------------------------------------------------------------
// Section files: read once a load, split into their sections

namespace {

// The starts point into text, not into the struct, so they stay good when the vector moves its
// elements. names and starts run in parallel: entry i of one belongs to entry i of the other.
struct section_file {
    std::string key;                  // the region's folder, "/" and the file name
    char *text;                       // the whole file; each section ends in a NUL of its own
    std::vector<std::string> names;   // the sections' names, in file order
    std::vector<const char *> starts; // where each section's text begins
};

std::vector<section_file> file_cache;

// The struct has no destructor, so the texts are freed by hand. Pointers from find_section end
// here too, which is why a piece's values are decoded into its own buffer before the region is
// finished.
void empty_file_cache()
{
    for (section_file &f : file_cache)
        std::free(f.text);
    file_cache.clear();
}

constexpr char section_mark[] = "======== ";
constexpr size_t section_mark_length = sizeof section_mark - 1;

// Splits a file's text at its header lines; the header's first byte becomes the NUL that
// ends the section before it.
void split_sections(section_file &f)
{
    // A file of "======== a", "01", "======== b", "02" gives the names a and b. The first byte of
    // b's header turns into a NUL, so a's text is "01" and its line feed. Lines before the first
    // header belong to no section.
    char *line = f.text;
    while (*line) {
        char *end = std::strchr(line, '\n');
        if (std::strncmp(line, section_mark, section_mark_length) == 0) {
            const char *name = line + section_mark_length;
            const size_t n = std::strcspn(name, " \t\r\n\v\f");
            f.names.emplace_back(name, n);
            // A header that ends the file without a line feed gets the final NUL as its start,
            // which makes an empty section.
            f.starts.push_back(end ? end + 1 : line + std::strlen(line));
            *line = '\0';
        }
        if (!end)
            break;
        line = end + 1;
    }
}

// The cached file of a key, reading it on first use; null with the problem set.
section_file *cached_file(const char *key, const char *path)
{
    for (section_file &f : file_cache)
        if (f.key == key)
            return &f;
    char *text = reinterpret_cast<char *>(assets_read_file(path));
    if (!text) {
        assets_report("%s cannot be read", path);
        return nullptr;
    }
    // The returned pointer is good only until the next push_back, which may move the elements.
    // read_piece is done with it before another file is asked for.
    file_cache.push_back(section_file{key, text, {}, {}});
    section_file &f = file_cache.back();
    split_sections(f);
    return &f;
}

// Names are compared whole and with case; when a file repeats a name, its first section wins.
const char *find_section(const section_file &f, const char *name)
{
    for (size_t i = 0; i < f.names.size(); i++)
        if (f.names[i] == name)
            return f.starts[i];
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// names.txt

int compare_names(const void *a, const void *b)
{
    return std::strcmp(static_cast<const asset_name *>(a)->name,
                       static_cast<const asset_name *>(b)->name);
}

// Reads one name and address from each line and skips without a message the lines that lack
// either. The array grows by doubling, and the region receives it only once it is sorted and
// owned, so a failure leaves the region's names as they were.
bool read_names(asset_region *region, const char *path)
{
    char *text = reinterpret_cast<char *>(assets_read_file(path));
    if (!text) {
        assets_report("%s cannot be read", path);
        return false;
    }
    uint64_t capacity = 1024;
    auto *names = static_cast<asset_name *>(std::malloc(capacity * sizeof(asset_name)));
    uint64_t count = 0;
    bool ok = names != nullptr;
    for (char *line = text; ok && line;) {
        char *end = std::strchr(line, '\n');
        if (end)
            *end = '\0';
        // Only a "#" in the first column makes a comment here, unlike in list_fields, where it may
        // stand anywhere.
        if (line[0] != '#') {
            // "%255s %lx": a name of up to 255 characters, then a hexadecimal address
            const char *p = line;
            while (*p && std::isspace(static_cast<unsigned char>(*p)))
                p++;
            const char *name = p;
            while (*p && !std::isspace(static_cast<unsigned char>(*p)) && p - name < 255)
                p++;
            const size_t name_length = static_cast<size_t>(p - name);
            uint64_t address = 0;
            if (name_length > 0 && hex_place(p, &address)) {
                if (count == capacity) {
                    capacity *= 2;
                    auto *more = static_cast<asset_name *>(std::realloc(names, capacity * sizeof(asset_name)));
                    // names still holds the old array after a failed realloc, and the cleanup
                    // below the loop frees it.
                    if (!more) {
                        ok = false;
                        break;
                    }
                    names = more;
                }
                char *copy = static_cast<char *>(std::malloc(name_length + 1));
                // assets_own frees the copy itself when it fails, so there is nothing to free
                // here.
                if (!copy || !assets_own(copy)) {
                    ok = false;
                    break;
                }
                std::memcpy(copy, name, name_length);
                copy[name_length] = '\0';
                names[count++] = {copy, static_cast<uint32_t>(address)};
            }
        }
        line = end ? end + 1 : nullptr;
    }
    std::free(text);
    if (!ok || !assets_own(names)) {
        // With ok still true it was assets_own that failed, and it has already freed the array; a
        // second free would be an error.
        if (!ok)
            std::free(names);
        assets_report("%s cannot be read", path);
        return false;
    }
    // qsort gives equal names no fixed order, so a lookup cannot rely on which of two duplicates
    // comes first.
    std::qsort(names, static_cast<size_t>(count), sizeof(asset_name), compare_names);
    region->names = names;
    region->name_count = count;
    return true;
}

// ---------------------------------------------------------------------------------------
// layout.json and its pieces

bool ends_with(const char *text, const char *end)
{
    const size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

// Regions are told apart by address: whatever is not the sound region gets the program's limit.
uint32_t region_limit(const asset_region *region)
{
    return region == &sound ? sound_space_size : program_space_size;
}

// The piece's fonts: glyphs of 8x8 pixels in a picture 128 pixels wide, 16 glyphs a row.
bool read_font(asset_piece &piece, const char *path, bool one_bit)
{
    png_image image{};
    if (!assets_read_png(path, &image))
        return false;
    // A one-bit glyph takes 8 rows of 1 byte, the other kind 8 rows of 4 bytes with two pixels in
    // each.
    const uint32_t glyph_bytes = one_bit ? 8 : 32;
    const uint64_t n = piece.size / glyph_bytes;
    // Rounds up to whole rows of 16 glyphs, 8 pixels each: 17 glyphs give (17 + 15) / 2 = 16
    // pixels, two rows, and 96 glyphs give 55, cut down to 48, six rows.
    const uint64_t height = ((n + 15) / 2) & ~uint64_t{7};
    // Multiplying back catches a size that is no whole number of glyphs, which the division would
    // have hidden.
    if (image.width != 128 || image.height != height || n * glyph_bytes != piece.size) {
        png_free(&image);
        assets_report("%s is not as large as its font", path);
        return false;
    }
    std::memset(piece.bytes, 0, piece.size);
    for (uint64_t g = 0; g < n; g++) {
        const uint64_t x0 = (g % 16) * 8, y0 = (g / 16) * 8;
        for (uint64_t r = 0; r < 8; r++) {
            const uint8_t *row = image.pixels + (y0 + r) * image.width + x0;
            if (one_bit) {
                // The leftmost pixel goes to bit 7, so a row with only its first pixel set becomes
                // 0x80.
                uint8_t b = 0;
                for (unsigned x = 0; x < 8; x++)
                    b |= static_cast<uint8_t>((row[x] & 1) << (7 - x));
                piece.bytes[g * 8 + r] = b;
            } else {
                // The left pixel of each pair takes the high four bits: pens 1 and 2 become 0x12.
                for (unsigned k = 0; k < 4; k++)
                    piece.bytes[g * 32 + r * 4 + k] =
                        static_cast<uint8_t>((row[2 * k] & 0x0F) << 4 | (row[2 * k + 1] & 0x0F));
            }
        }
    }
    png_free(&image);
    return true;
}

// Converts a MIDI file straight into the piece's buffer. An effect keeps its header in byte 0 and
// its sequence from byte 1 on, so the capacity is one byte smaller; the test for size 0 must come
// first, or that subtraction would wrap. The result has to fill the piece exactly.
bool read_sequence(asset_piece &piece, const char *name, const char *path, const char *relative,
                   bool effect)
{
    if (effect && piece.size == 0) {
        // an effect is at least its header byte
        assets_report("the sequence %s is %u bytes, not %u", name, 1u, 0u);
        return false;
    }
    size_t length = 0;
    uint8_t *file = assets_read_file(path, &length);
    if (!file) {
        assets_report("%s cannot be read", path);
        return false;
    }
    size_t written = 0;
    int header = -1;
    uint8_t *out = effect ? piece.bytes + 1 : piece.bytes;
    const size_t capacity = effect ? piece.size - 1 : piece.size;
    const bool ok = assets_midi_sequence(file, length, out, capacity, &written, &header);
    std::free(file);
    // header starts at -1, so a file that converts but sets no header is still refused as an
    // effect.
    if (!ok || (effect && header < 0)) {
        assets_report("%s is no sequence the sound program plays", relative);
        return false;
    }
    if (effect)
        piece.bytes[0] = static_cast<uint8_t>(header);
    const uint64_t total = written + (effect ? 1 : 0);
    if (total != piece.size) {
        assets_report("the sequence %s is %u bytes, not %u", name, static_cast<unsigned>(total),
                      piece.size);
        return false;
    }
    return true;
}

enum piece_outcome { piece_skipped, piece_made, piece_failed };

// Turns one layout entry into a piece: it checks address and size, takes the buffer, then fills it
// from a fill value, a text section, a font picture or a MIDI file. The buffer goes to assets_own
// at once, so the later failure paths return without freeing it. Only piece_made leaves a piece
// the region may count.
piece_outcome read_piece(const char *assets_folder, asset_region *region, const json_value *e,
                         asset_piece &piece)
{
    const char *format = json_text(e, "format");
    // This test comes before the others, so a skipped entry needs no address, size or file, and
    // piece is left untouched. "_code" has five characters, so the length test asks for at least
    // one more in front of it.
    if (format && (std::strcmp(format, "kept") == 0 ||
                   (std::strlen(format) >= 6 && ends_with(format, "_code"))))
        return piece_skipped;
    const char *address_text = json_text(e, "address");
    const json_value *size_value = json_member(e, "size");
    const char *name_text = json_text(e, "name");
    const char *name = name_text ? name_text : "";
    const char *file = json_text(e, "file");
    const char *section = json_text(e, "section");
    const char *fill = json_text(e, "fill");

    uint64_t address = 0;
    if (!address_text || !hex_place(address_text, &address)) {
        assets_report("the layout of the assets has no address for %s", name);
        return piece_failed;
    }
    // A size that is missing or not a number stays 0 and makes an empty piece.
    double size_number = 0;
    if (size_value && size_value->kind == json_number)
        size_number = size_value->number;
    // a size is a whole number of bytes; NaN fails the first test
    if (!(size_number >= 0) || size_number != std::trunc(size_number) || size_number > 4294967295.0) {
        assets_report("the layout of the assets gives %s a size it cannot have", name);
        return piece_failed;
    }
    const uint64_t size = static_cast<uint64_t>(size_number);
    // The address is tested first so that the subtraction cannot wrap. With a limit of 0x1000 and
    // an address of 0xFF0, a size of 0x10 still fits and 0x11 does not.
    if (address >= region_limit(region) || size > region_limit(region) - address) {
        assets_report("the layout of the assets places %s outside its region", name);
        return piece_failed;
    }
    piece = {static_cast<uint32_t>(address), static_cast<uint32_t>(size), nullptr, nullptr};
    // The extra byte keeps the request above zero for an empty piece, so a null result can only
    // mean that memory ran out.
    piece.bytes = static_cast<uint8_t *>(std::malloc(size + 1));
    if (!piece.bytes || !assets_own(piece.bytes)) {
        assets_report("no memory for the asset %s", name);
        return piece_failed;
    }
    piece.bytes[size] = 0;

    // A fill needs neither file nor format, so it is handled before they are required. Only the
    // low byte of the value counts: 0x1FF fills with 0xFF.
    if (fill) {
        uint64_t value = 0;
        if (!hex_place(fill, &value)) {
            assets_report("the layout of the assets gives %s a fill it cannot have", name);
            return piece_failed;
        }
        std::memset(piece.bytes, static_cast<int>(value & 0xFF), size);
        return piece_made;
    }
    if (!file || !format) {
        assets_report("the layout of the assets has no file for %s", name);
        return piece_failed;
    }
    char region_folder[assets_path_size], path[assets_path_size], relative[assets_path_size];
    // The plain-name test keeps the file inside the region's folder. The message uses the parts,
    // since a path that would be cut is left empty.
    if (!assets_name_is_plain(file) || !assets_path(region_folder, assets_folder, region->folder) ||
        !assets_path(path, region_folder, file) || !assets_path(relative, region->folder, file)) {
        assets_report("%s/%s/%s cannot be read", assets_folder, region->folder, file);
        return piece_failed;
    }

    if (section) {
        // The relative path is the cache key, so the many entries that may name one file share a
        // single read and split.
        section_file *f = cached_file(relative, path);
        if (!f)
            return piece_failed;
        const char *text = find_section(*f, section);
        if (!text) {
            assets_report("%s has no section %s", file, section);
            return piece_failed;
        }
        values_reader reader{piece.bytes, piece.size, 0, name, nullptr, region};
        int ok;
        // The "fill" format here reads a text section and is separate from the entry's fill value
        // above. Format names not listed here go to typed_values.
        if (std::strcmp(format, "bytes") == 0)
            ok = hex_values(&reader, text, 1, 0);
        else if (std::strcmp(format, "words") == 0)
            ok = hex_values(&reader, text, 2, 0);
        else if (std::strcmp(format, "fill") == 0)
            ok = hex_values(&reader, text, 1, 1);
        else
            ok = typed_values(&reader, text);
        // The unit marks are handed over before ok is looked at, so a failed read does not leak
        // them. If assets_own fails, it has freed them and piece.units is still null.
        if (reader.units && !assets_own(reader.units)) {
            assets_report("no memory for the asset %s", name);
            return piece_failed;
        }
        piece.units = reader.units;
        if (!ok) {
            assets_report("the asset %s cannot be read", name);
            return piece_failed;
        }
        host_order(&piece);
        // The count must match exactly: a short section would leave the rest of the malloc buffer
        // unset.
        if (reader.written != piece.size) {
            assets_report("the asset %s holds %u bytes, not %u", name, reader.written, piece.size);
            return piece_failed;
        }
        return piece_made;
    }
    // "program_" has eight characters, so format[8] is the "o" of "one_bit" or the "t" of "text".
    // In the same way format[6] below follows "sound_" and tells "effect" from "sequence".
    if (std::strcmp(format, "program_text_font") == 0 || std::strcmp(format, "program_one_bit_font") == 0)
        return read_font(piece, path, format[8] == 'o') ? piece_made : piece_failed;
    if (std::strcmp(format, "sound_sequence") == 0 || std::strcmp(format, "sound_effect") == 0)
        return read_sequence(piece, name, path, relative, format[6] == 'e') ? piece_made : piece_failed;
    assets_report("the asset %s is in a format the game does not read (%s)", name, format);
    return piece_failed;
}

bool read_region_pieces(const char *assets_folder, asset_region *region);

}  // namespace

// The failure result is the shared problem buffer, which keeps its first message. It has to be
// cleared before a load, as assets_load does, or an older problem would be returned.
const char *read_region(const char *assets_folder, asset_region *region)
{
    // The cache's keys begin with the region's folder, so one region never reads another's
    // entries: emptying it after each region is the same as after both.
    empty_file_cache();
    const bool ok = read_region_pieces(assets_folder, region);
    empty_file_cache();
    return ok ? nullptr : assets_problem;
}

namespace {

// Reads names.txt before layout.json, so the region passed to each values_reader already has its
// sorted names. The pieces then follow in the order of the layout.
bool read_region_pieces(const char *assets_folder, asset_region *region)
{
    char region_folder[assets_path_size], path[assets_path_size];
    if (!assets_path(region_folder, assets_folder, region->folder) ||
        !assets_path(path, region_folder, "names.txt")) {
        assets_report("%s/%s/names.txt cannot be read", assets_folder, region->folder);
        return false;
    }
    if (!read_names(region, path))
        return false;
    char relative[assets_path_size];
    if (!assets_path(path, region_folder, "layout.json") || !assets_path(relative, region->folder, "layout.json")) {
        assets_report("%s/%s/layout.json cannot be read", assets_folder, region->folder);
        return false;
    }
    json_value *layout = assets_read_json(path, relative);
    if (!layout)
        return false;
    const json_value *pieces = json_member(layout, "pieces");
    if (!pieces || pieces->kind != json_array) {
        json_free(layout);
        assets_report("%s/layout.json cannot be read: %s", region->folder, "no pieces");
        return false;
    }
    // calloc may return null for zero elements, which would look like a lack of memory, so an
    // empty layout still gets one slot.
    const uint64_t n = pieces->count ? pieces->count : 1;
    auto *made = static_cast<asset_piece *>(std::calloc(static_cast<size_t>(n), sizeof(asset_piece)));
    if (!made || !assets_own(made)) {
        json_free(layout);
        assets_report("no memory for the assets");
        return false;
    }
    region->pieces = made;
    region->piece_count = 0;
    region->total_bytes = 0;
    region->last_piece.store(0, std::memory_order_relaxed);
    bool ok = true;
    for (uint64_t i = 0; i < pieces->count; i++) {
        // The slot index is the count of pieces made, not i, so skipped entries leave no gaps: of
        // made, skipped, made, the third entry lands in slot 1.
        asset_piece &piece = made[region->piece_count];
        const piece_outcome o = read_piece(assets_folder, region, &pieces->values[i], piece);
        if (o == piece_failed) {
            // Clears the half-made slot; its buffer is still in the owned list and is freed by the
            // next reset.
            piece = {};
            ok = false;
            break;
        }
        if (o == piece_made) {
            region->piece_count++;
            region->total_bytes += piece.size;
        }
    }
    // The pieces hold only numbers and buffers of their own, so the layout can go now.
    json_free(layout);
    return ok;
}

}  // namespace

// Clears the old problem and the old data, then loads the regions, the graphics and samples, and
// binds the tables last, once the data is in place. The first failure ends the load, and what was
// loaded before it stays until the next assets_reset.
const char *assets_load(const char *assets_folder)
{
    assets_problem[0] = '\0';
    assets_reset();
    // read_region gives null on success, so the sound region is read only after the program region
    // has loaded.
    if (read_region(assets_folder, &program) || read_region(assets_folder, &sound))
        return assets_problem;
    if (!assets_read_tilesets(assets_folder) || !assets_read_sprites(assets_folder) ||
        !assets_read_samples(assets_folder))
        return assets_problem;
    return assets_bind_tables(assets_tables.tables, assets_tables.count, true);
}
