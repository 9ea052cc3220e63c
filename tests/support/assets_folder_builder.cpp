/*
 * Writes a whole assets folder of computed content and remembers what a reader of it should get
 * back. write goes through the regions, tilesets, sheets and samples in turn; each step puts files
 * on disk, and the pieces, frames and samples are noted in the object. sprite_word and pcm_byte
 * work out expected data from those notes and the same small formulas, so they are of use only
 * after write. write_pack comes after write as well: it points the process-wide table list at this
 * object's tables, loads the folder and packs it, and the destructor puts the list back.
 */
#include "support/assets_folder_builder.h"

#include "asset_system/assets_load.h"
#include "asset_system/extract.h"
#include "asset_system/pack.h"
#include "support/asset_regions.h"
#include "support/temp_dir.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr uint32_t fixed_part = 0x40000;     // the program ROM that the first megabyte repeats
constexpr uint32_t data_rom = 0x100000;

// Starts a new line after each 32nd byte, counted from the start of the range, and after the last.
// 40 bytes give a line of 32 and a line of 8, and an empty range gives an empty string.
std::string hex_line(const std::vector<uint8_t> &b, size_t from, size_t to)
{
    std::string s;
    char t[4];
    for (size_t i = from; i < to; i++) {
        std::snprintf(t, sizeof t, "%02X", b[i]);
        s += t;
        s += (i + 1 - from) % 32 == 0 || i + 1 == to ? "\n" : " ";
    }
    return s;
}

std::string format_text(const char *format, uint32_t a, uint32_t b = 0, uint32_t c = 0)
{
    char t[256];
    std::snprintf(t, sizeof t, format, a, b, c);
    return t;
}

uint8_t text_font_pen(uint32_t x, uint32_t y) { return static_cast<uint8_t>((x * 3 + y * 7) & 15); }
// Gives pens 0 to 3, though a glyph keeps just the low bit: pixel (1, 0) has pen 2 and must come
// out as 0.
uint8_t one_bit_font_pen(uint32_t x, uint32_t y) { return static_cast<uint8_t>(((x * 5 + y * 3) >> 1) & 3); }

void put16(std::vector<uint8_t> &f, uint32_t v)
{
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &f, uint32_t v)
{
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}

// The bytes expected from the MIDI file that example_midi builds without a header; the sound
// effect piece puts 0x42 in front of the same 13 bytes.
const uint8_t example_sequence[] = {0x90, 0x3C, 0x64, 0x60, 0x80, 0xBC, 0x90,
                                    0x3E, 0x64, 0x60, 0xFF, 0x2F, 0x00};

}  // namespace

// The counts must leave the parts room. Here the last sample ends at 0x196F3D, below the copy that
// write_samples puts at 0x1C0000, and a sheet's eight frames stay within its 0x100000 words.
assets_folder_spec full_size_assets()
{
    assets_folder_spec s;
    s.tilesets = 16;
    s.sheets = 4;
    s.frames_a_sheet = 8;
    s.frame_rows = 500;
    s.samples = 240;
    s.sample_length = 6000;
    s.program_pieces = 850;
    s.sound_pieces = 396;
    return s;
}

// pixels holds one byte a pixel, row after row, whatever the depth, and must have width * height
// of them. Missing parent folders are made first; a failure there shows when fopen fails, and the
// result is false.
bool write_index_png(const std::string &path, uint32_t width, uint32_t height, int depth,
                     const std::vector<uint8_t> &pixels)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // One gray for each index a pixel can hold, 16 at depth 4. PNG requires a palette for this
    // colour type, ahead of the image data.
    std::vector<png_color> palette(size_t{1} << depth);
    for (size_t i = 0; i < palette.size(); i++)
        palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(i), static_cast<png_byte>(i)};
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    // Makes libpng pack the one-byte pixels to the file's depth; without it the rows would be
    // taken as already packed.
    if (depth < 8)
        png_set_packing(png);
    for (uint32_t y = 0; y < height; y++)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + size_t{y} * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a full disk can show up first at the close.
    return std::fclose(f) == 0;
}

std::vector<uint8_t> wav_file(const std::vector<uint8_t> &data, uint32_t bits)
{
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F'};
    const uint32_t n = static_cast<uint32_t>(data.size());
    // 36 is the WAVE tag, the format chunk and the data chunk's header: 4 + 24 + 8. Five data
    // bytes give 42, as the pad byte counts here but not in the data chunk's own size.
    put32(f, 36 + n + (n & 1));
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, 44100);
    put32(f, 44100 * bits / 8);
    put16(f, bits / 8);
    put16(f, bits);
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    put32(f, n);
    f.insert(f.end(), data.begin(), data.end());
    if (n & 1)
        f.push_back(0);
    return f;
}

// A header of 0 or more goes in front as a sequencer-specific event and a negative one leaves it
// out, giving a track of 23 or 16 bytes.
std::vector<uint8_t> example_midi(int header)
{
    std::vector<uint8_t> track;
    if (header >= 0)
        track.insert(track.end(), {0x00, 0xFF, 0x7F, 0x03, 0x7D, 0x48, static_cast<uint8_t>(header)});
    track.insert(track.end(), {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40, 0x00, 0x90, 0x3E,
                               0x64, 0x60, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k'};
    // Reserves the track's four length bytes; the line below fills in the last, which is the low
    // one.
    put32(f, 0);
    f.back() = static_cast<uint8_t>(track.size());  // big-endian length, below 256
    for (uint8_t b : track)
        f.push_back(b);
    return f;
}

assets_folder_builder::assets_folder_builder(std::string f, assets_folder_spec s)
    : folder(std::move(f)), spec(s)
{
    table_names = {"first_table", "middle_table", "last_table"};
}

assets_folder_builder::~assets_folder_builder()
{
    // Without this the process-wide list would go on pointing into a destroyed object.
    if (installed) {
        assets_reset();
        assets_tables = {game_tables, game_table_count};
    }
}

// The list points into this object, and write fills in its entries, so write must have run before
// a load uses them.
void assets_folder_builder::install_tables()
{
    assets_tables = {tables.data(), table_count};
    installed = true;
}

bool assets_folder_builder::write_pack(const std::string &pack_path)
{
    install_tables();
    return assets_load(folder.c_str()) == nullptr && assets_pack_write(pack_path.c_str()) == nullptr;
}

uint8_t assets_folder_builder::tile_pen(uint32_t tile, uint32_t pixel)
{
    // Without the last term the pens would repeat every 16 tiles; with it, pixel 0 is 0 in tile 0
    // and 1 in tile 16.
    return static_cast<uint8_t>((tile * 3 + pixel * 5 + (tile >> 4)) & 15);
}

uint8_t assets_folder_builder::sheet_pixel(uint32_t sheet, uint32_t x, uint32_t y, uint32_t bits)
{
    const uint32_t v = x * 7 + y * 11 + sheet * 13 + (y >> 2);
    return static_cast<uint8_t>(v & ((1u << bits) - 1));
}

uint8_t assets_folder_builder::sample_byte(const built_sample &s, uint32_t i)
{
    return static_cast<uint8_t>(i * 7 + s.seed * 13 + (i >> 3));
}

// Searches the frames noted by write_sheets for the one that covers the word and rebuilds it from
// sheet pixels. A word in no frame gives 0xFFFFFFFF.
uint32_t assets_folder_builder::sprite_word(uint32_t index) const
{
    for (const built_frame &f : frames) {
        const uint32_t per_word = 32 / f.bits, a_row = 256 / per_word;
        if (index < f.word || index - f.word >= a_row * f.height)
            continue;
        // At 4 bits a word holds 8 pixels and a row takes 32 words, so word 33 of a frame is row
        // 1, pixels 8 to 15.
        const uint32_t r = (index - f.word) / a_row, k = (index - f.word) % a_row;
        uint32_t word = 0;
        // The leftmost pixel ends up in the highest bits.
        for (uint32_t i = 0; i < per_word; i++)
            word = word << f.bits | sheet_pixel(f.sheet, k * per_word + i, f.y + r, f.bits);
        return word;
    }
    return 0xFFFFFFFF;
}

// Offsets wrap at 4 MB, so 0x400000 is 0 again. Headers are looked up first, then the samples;
// places in neither give 0xFF. For a 16-bit sample this is the high byte alone.
uint8_t assets_folder_builder::pcm_byte(uint32_t offset) const
{
    offset &= 0x3FFFFF;
    if (offset < headers.size())
        return headers[offset];
    for (const built_sample &s : samples)
        if (offset >= s.offset && offset - s.offset < s.length)
            return sample_byte(s, offset - s.offset);
    return 0xFF;
}

// The first eight pieces use kinds 0 to 7 in turn, so a count of 8 or more covers every kind. The
// program region needs at least two pieces, as its tables lie in the first, the second and the
// last.
bool assets_folder_builder::write_region(const char *region_folder, std::vector<built_piece> &pieces,
                                         uint32_t count, bool is_sound)
{
    pieces.clear();
    const std::string dir = path(region_folder) + "/";
    std::string layout = "{\n \"base\": \"000000\",\n \"pieces\": [\n";
    std::string sections = std::string("# The pieces of ") + region_folder + ", a section each\n";
    std::string more = "# a second section file\n";
    for (uint32_t i = 0; i < count; i++) {
        built_piece p;
        const uint32_t stride = is_sound ? 0x100 : 0x400;
        // Program pieces fill the fixed part up to 0x3F800 (piece 250) and go on at 0x100000 with
        // piece 251: there 251 - 252 + 1 comes to 0, since the unsigned wrap cancels out.
        if (is_sound)
            p.address = 0x100 + i * stride;
        else
            p.address = 0x1000 + i * stride < fixed_part - stride ? 0x1000 + i * stride
                                                                   : data_rom + (i - (fixed_part - 0x1000) / stride + 1) * stride;
        p.name = format_text(is_sound ? "sound_%04X" : "data_%06X", p.address);
        // Between 16 and 215 bytes, so a piece ends before the next begins, even at the sound
        // region's stride of 0x100.
        uint32_t size = 16 + (i * 37) % 200;
        // After the first eight, pieces 9, 19, 29 and so on are fills and the others plain bytes.
        uint32_t kind = i < 8 ? i : (i % 10 == 9 ? 2 : 0);
        // A word needs two bytes; with an odd size the loop below would read past the end. Piece 1
        // goes from 53 to 52.
        if (kind == 1)
            size &= ~1u;
        for (uint32_t j = 0; j < size; j++)
            p.bytes.push_back(asset_pattern(p.address + j));
        const uint8_t fill = static_cast<uint8_t>(i * 29 + 7);
        std::string entry = format_text("  {\"address\": \"%06X\", \"name\": \"", p.address) + p.name + "\", ";
        const std::string header = "======== " + p.name + format_text(" (%06X) ========\n", p.address);
        switch (kind) {
        case 0:
            sections += header + hex_line(p.bytes, 0, size);
            entry += format_text("\"size\": %u, \"format\": \"bytes\", \"file\": \"pieces.txt\", \"section\": \"", size) + p.name + "\"}";
            break;
        case 1: {
            sections += header;
            for (uint32_t j = 0; j < size; j += 2)
                sections += format_text("%04X", p.bytes[j] | p.bytes[j + 1] << 8) + ((j / 2) % 16 == 15 ? "\n" : " ");
            sections += "\n";
            entry += format_text("\"size\": %u, \"format\": \"words\", \"file\": \"pieces.txt\", \"section\": \"", size) + p.name + "\"}";
            break;
        }
        case 2:
            p.bytes.assign(size, fill);
            entry += format_text("\"size\": %u, \"format\": \"fill\", \"fill\": \"%02X\"}", size, fill);
            break;
        case 3:
            for (uint32_t j = 0; j < 8; j++)
                p.bytes[j] = fill;
            sections += header + format_text("fill %02X 8\n", fill);
            for (uint32_t j = 8; j < size; j += 32)
                sections += "bytes " + hex_line(p.bytes, j, std::min(size, j + 32));
            entry += format_text("\"size\": %u, \"format\": \"fill\", \"file\": \"pieces.txt\", \"section\": \"", size) + p.name + "\"}";
            break;
        case 4: {
            // Gives the first two bytes through a declared record and the rest through a u8 list.
            // In the program region this piece is at 0x2000, and its record line reads pair 33 40.
            sections += header + "record pair 2 low:u8 high:u8\n" +
                        format_text("pair %u %u # the first two\nlayout u8\n[rest]", p.bytes[0], p.bytes[1]);
            for (uint32_t j = 2; j < size; j++)
                sections += format_text(" %u", p.bytes[j]);
            sections += "\n";
            entry += format_text("\"size\": %u, \"format\": \"table\", \"file\": \"pieces.txt\", \"section\": \"", size) + p.name + "\"}";
            break;
        }
        case 5:
            more += header + hex_line(p.bytes, 0, size);
            entry += format_text("\"size\": %u, \"format\": \"bytes\", \"file\": \"more.txt\", \"section\": \"", size) + p.name + "\"}";
            break;
        case 6:
            if (is_sound) {
                p.bytes.assign(std::begin(example_sequence), std::end(example_sequence));
                const auto midi = example_midi();
                if (!write_file(dir + "music.mid", midi.data(), midi.size()))
                    return false;
                entry += "\"size\": 13, \"format\": \"sound_sequence\", \"file\": \"music.mid\"}";
            } else {
                // 16 glyphs of 4-bit pens
                std::vector<uint8_t> pixels(128 * 8);
                for (uint32_t y = 0; y < 8; y++)
                    for (uint32_t x = 0; x < 128; x++)
                        pixels[y * 128 + x] = text_font_pen(x, y);
                if (!write_index_png(dir + "font.png", 128, 8, 4, pixels))
                    return false;
                // Each glyph takes 32 bytes, 8 rows of 4, with the left pixel of a pair in the
                // high half.
                p.bytes.assign(512, 0);
                for (uint32_t g = 0; g < 16; g++)
                    for (uint32_t r = 0; r < 8; r++)
                        for (uint32_t k = 0; k < 4; k++)
                            p.bytes[g * 32 + r * 4 + k] = static_cast<uint8_t>(
                                text_font_pen(g * 8 + 2 * k, r) << 4 | text_font_pen(g * 8 + 2 * k + 1, r));
                entry += "\"size\": 512, \"format\": \"program_text_font\", \"file\": \"font.png\"}";
            }
            break;
        case 7:
            if (is_sound) {
                p.bytes = {0x42};
                p.bytes.insert(p.bytes.end(), std::begin(example_sequence), std::end(example_sequence));
                const auto midi = example_midi(0x42);
                if (!write_file(dir + "effect.mid", midi.data(), midi.size()))
                    return false;
                entry += "\"size\": 14, \"format\": \"sound_effect\", \"file\": \"effect.mid\"}";
            } else {
                std::vector<uint8_t> pixels(128 * 8);
                for (uint32_t y = 0; y < 8; y++)
                    for (uint32_t x = 0; x < 128; x++)
                        pixels[y * 128 + x] = one_bit_font_pen(x, y);
                if (!write_index_png(dir + "font1.png", 128, 8, 2, pixels))
                    return false;
                // One byte a row; the leftmost pixel goes to bit 7.
                p.bytes.assign(128, 0);
                for (uint32_t g = 0; g < 16; g++)
                    for (uint32_t r = 0; r < 8; r++)
                        for (uint32_t x = 0; x < 8; x++)
                            p.bytes[g * 8 + r] |= static_cast<uint8_t>((one_bit_font_pen(g * 8 + x, r) & 1) << (7 - x));
                entry += "\"size\": 128, \"format\": \"program_one_bit_font\", \"file\": \"font1.png\"}";
            }
            break;
        }
        layout += entry + ",\n";
        pieces.push_back(std::move(p));
    }
    // Elements that make no piece.
    const uint32_t after = pieces.back().address + 0x200;
    layout += format_text("  {\"address\": \"%06X\", \"name\": \"kept_part\", \"size\": 16, \"format\": \"kept\"},\n", after);
    layout += format_text("  {\"address\": \"%06X\", \"name\": \"main_code\", \"size\": 16, \"format\": \"main_code\"}\n", after + 0x20);
    layout += " ]\n}\n";

    std::string names = "# NAME ADDRESS\n";
    if (!is_sound) {
        // The second table starts two bytes into its piece, so a lookup by exact piece address
        // would miss it.
        const uint32_t places[table_count] = {pieces[0].address, pieces[1].address + 2, pieces.back().address};
        for (uint32_t t = 0; t < table_count; t++) {
            tables[t] = {table_names[t].c_str(), places[t], &table_data[t]};
            names += table_names[t] + format_text(" %06X\n", places[t]);
        }
    }
    return write_file(dir + "layout.json", layout) && write_file(dir + "pieces.txt", sections) &&
           write_file(dir + "more.txt", more) && write_file(dir + "names.txt", names);
}

bool assets_folder_builder::write_tilesets()
{
    // A count that doesn't divide 32768 leaves the last tiles out: 3 tilesets would give 32766.
    const uint32_t per = 32768 / spec.tilesets;
    std::string list = "# The tile chips' tiles: NAME FIRST-LAST\n";
    for (uint32_t t = 0; t < spec.tilesets; t++) {
        const uint32_t first = t * per;
        const std::string name = format_text("tiles_%04X", first);
        // The first tileset has 8-bit indexes whose high bits the pens leave out.
        const int depth = t == 0 ? 8 : 4;
        const uint32_t height = (per + 31) / 32 * 16;
        std::vector<uint8_t> pixels(size_t{512} * height, 0);
        for (uint32_t j = 0; j < per; j++)
            for (uint32_t y = 0; y < 16; y++)
                for (uint32_t x = 0; x < 16; x++)
                    pixels[(size_t{j / 32} * 16 + y) * 512 + (j % 32) * 16 + x] =
                        static_cast<uint8_t>(tile_pen(first + j, y * 16 + x) | (depth == 8 ? 0x30 : 0));
        if (!write_index_png(path("tilesets/" + name + ".png"), 512, height, depth, pixels))
            return false;
        list += name + format_text(" %04X-%04X\n", first, first + per - 1);
    }
    return write_file(path("tilesets/tilesets.txt"), list);
}

bool assets_folder_builder::write_sheets()
{
    frames.clear();
    std::string list = "# The sprite sheets\n";
    for (uint32_t s = 0; s < spec.sheets; s++) {
        const uint32_t bits = s == 1 ? 8 : 4;
        const uint32_t a_row = 256 / (32 / bits);
        std::vector<built_frame> own;
        uint32_t y = 0;
        // Each sheet has its own 0x100000 words. At full size sheet 0's first three frames start
        // at 0x100, 0x3F80 and 0x7E60.
        uint32_t word = (s << 20) + 0x100;
        for (uint32_t f = 0; f < spec.frames_a_sheet; f++) {
            const uint32_t height = spec.frame_rows + f;
            own.push_back({s, bits, y, height, word});
            y += height;
            // the second frame starts right after the first; the others after a gap
            word += a_row * height + (f == 0 ? 0 : 0x40);
        }
        std::string json = "{\n \"bits\": " + std::to_string(bits) + ",\n \"frames\": [";
        for (uint32_t f = 0; f < own.size(); f++) {
            const built_frame &fr = own[own.size() - 1 - f];  // listed last first: the loader sorts
            json += (f ? "," : "") + format_text("\n  {\"x\": 0, \"y\": %u, \"width\": 256, \"height\": %u, ", fr.y, fr.height) +
                    format_text("\"word\": \"%06X\"}", fr.word);
        }
        json += "\n ]\n}\n";
        std::vector<uint8_t> pixels(size_t{256} * y);
        for (uint32_t r = 0; r < y; r++)
            for (uint32_t x = 0; x < 256; x++)
                pixels[size_t{r} * 256 + x] = sheet_pixel(s, x, r, bits);
        const std::string name = format_text("bank_%u", s);
        if (!write_file(path("sprites/" + name + ".json"), json) ||
            !write_index_png(path("sprites/" + name + ".png"), 256, y, static_cast<int>(bits), pixels))
            return false;
        list += name + "\n";
        frames.insert(frames.end(), own.begin(), own.end());
    }
    return write_file(path("sprites/sheets.txt"), list);
}

bool assets_folder_builder::write_samples()
{
    samples.clear();
    headers.fill(0);
    std::string list = "# The samples: OFFSET LENGTH NAME\npage 3 sets 5 6\nuses 1 2 3\n";
    std::string header_list = "# The sample headers\n";
    // Room for the longest sample, rounded to a multiple of 0x100: 6000 + 720 + 255 is cut to
    // 0x1B00 at full size.
    const uint32_t stride = (spec.sample_length + 3 * spec.samples + 0xFF) & ~0xFFu;
    for (uint32_t k = 0; k < spec.samples; k++) {
        built_sample s;
        s.offset = 0x2000 + k * stride;
        s.length = spec.sample_length + 3 * k;
        s.sixteen_bit = k + 1 == spec.samples;
        s.seed = k;
        s.name = format_text("pcm_%06X", s.offset);
        std::vector<uint8_t> data;
        for (uint32_t i = 0; i < s.length; i++) {
            const uint8_t b = sample_byte(s, i);
            if (s.sixteen_bit) {
                data.push_back(static_cast<uint8_t>(i));  // the low byte, which the chip never plays
                data.push_back(b);
            } else {
                // 8-bit WAV data is unsigned with 128 as silence, so the signed byte 0xFF is
                // stored as 127.
                data.push_back(static_cast<uint8_t>(b + 128));
            }
        }
        const auto wav = wav_file(data, s.sixteen_bit ? 16 : 8);
        if (!write_file(path("sound/samples/" + s.name + ".wav"), wav.data(), wav.size()))
            return false;
        list += format_text("%06X %06X ", s.offset, s.length) + s.name + "\n";
        samples.push_back(s);
    }
    // The first sample again in page 3, where sets 5 and 6 lie.
    built_sample again = samples[0];
    // The copy keeps its length and seed, so pcm_byte gives the same bytes at both places.
    again.offset = 0x1C0000;
    list += format_text("%06X %06X ", again.offset, again.length) + again.name + "\n";
    samples.push_back(again);

    // Writes the first 7 of a header's 12 bytes. window reaches h[0] alone, so it must be a
    // multiple of 0x10000; start + window must stay below 0x200000, where the format bits begin.
    auto set_header = [&](uint32_t n, uint32_t start, uint32_t window, uint32_t loop, uint32_t length, uint32_t format) {
        uint8_t *h = headers.data() + n * 12;
        const uint32_t place = start + window;
        h[0] = static_cast<uint8_t>(((format << 21) | place) >> 16);
        h[1] = static_cast<uint8_t>(start >> 8);
        h[2] = static_cast<uint8_t>(start);
        h[3] = static_cast<uint8_t>(loop >> 8);
        h[4] = static_cast<uint8_t>(loop);
        // The length is stored as its negative in 16 bits: 0x20 becomes 0xFFE0.
        h[5] = static_cast<uint8_t>((0x10000 - length) >> 8);
        h[6] = static_cast<uint8_t>(0x10000 - length);
    };
    // Stops at 500, which keeps headers 510 and 511 free for the two below.
    for (uint32_t k = 0; k < spec.samples && k < 500; k++) {
        const built_sample &s = samples[k];
        set_header(k, s.offset, 0, k & 0xFF, s.length & 0xFFFF, k & 7);
        uint8_t *h = headers.data() + k * 12;
        // These bytes must agree with the text line below. For a k of 1, h[8] to h[10] are 12, 34
        // and 56 in hex, and the text gives the same digits one by one.
        h[7] = static_cast<uint8_t>(k);
        h[8] = static_cast<uint8_t>((k & 15) << 4 | ((k + 1) & 15));
        h[9] = static_cast<uint8_t>(((k + 2) & 15) << 4 | ((k + 3) & 15));
        h[10] = static_cast<uint8_t>(((k + 4) & 15) << 4 | ((k + 5) & 15));
        h[11] = static_cast<uint8_t>(k * 3);
        header_list += format_text("%03X fixed at=%06X ", k, s.offset) +
                       format_text("loop=%04X length=%X format=%X ", k & 0xFF, s.length & 0xFFFF, k & 7) +
                       format_text("lfo_vibrato=%02X attack=%X decay1=%X ", k & 0xFF, k & 15, (k + 1) & 15) +
                       format_text("decay_level=%X decay2=%X key_rate_scale=%X ", (k + 2) & 15, (k + 3) & 15, (k + 4) & 15) +
                       format_text("release=%X lfo_amplitude=%02X\n", (k + 5) & 15, (k * 3) & 0xFF);
    }
    // A header by a sample's name in the fixed part, and one by a sample set's page.
    set_header(510, samples[1].offset + 0x10, 0x100000, 0, 0x20, 1);
    header_list += "1FE window_a sample=" + samples[1].name + "+10 length=20 format=1\n";
    // Offset 4 in the copy at 0x1C0000 is 0x40004 within its 0x80000 page; adding the window gives
    // 0x1C0004 again.
    set_header(511, (0x1C0000 + 4) & 0x7FFFF, 0x180000, 0, 0x40, 0);
    header_list += "1FF window_b unplayed_sets=9,5:" + samples[0].name + "+4 at=040004 length=40 # both starts agree\n";
    return write_file(path("sound/samples/samples.txt"), list) &&
           write_file(path("sound/samples/headers.txt"), header_list);
}

// Stops at the first part that fails and leaves the files written so far. A spec version of 0
// selects the one that game_assets_version returns.
bool assets_folder_builder::write()
{
    return write_region("data", program_pieces, spec.program_pieces, false) &&
           write_region("sound/data", sound_pieces, spec.sound_pieces, true) && write_tilesets() &&
           write_sheets() && write_samples() &&
           write_file(path("version.txt"),
                      format_text("%08X\n", spec.version ? spec.version : game_assets_version()));
}
