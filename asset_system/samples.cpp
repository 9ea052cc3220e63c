// The PCM chip's samples and sample headers (see samples.h).
#include "asset_system/samples.h"

#include "asset_system/assets.h"
#include "asset_system/assets_files.h"
#include "asset_system/hex_digits.h"
#include "asset_system/wav.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Filled by the page lines of samples.txt and read by start_in_sets when headers.txt is parsed, so
// the two lists must be read in that order.
int32_t set_pages[sample_set_count];

namespace {

constexpr int sample_line_fields = 64;
constexpr int header_line_fields = 32;
// A name of this many bytes or more is refused by sample_place.
constexpr size_t sample_name_limit = 256;
constexpr uint32_t fixed_samples = 0x100000;  // the chip's first megabyte is fixed
// An offset shifted by this gives its page: 0x1A3000 >> 19 is 3.
constexpr uint32_t page_shift = 19;           // 512 KB pages

// The keys of headers.txt whose values are hexadecimal numbers of the header's own (the
// others give its start or are not read).
constexpr const char *header_number_keys[] = {"loop",   "length",      "format",         "lfo_vibrato",
                                              "attack", "decay1",      "decay_level",    "decay2",
                                              "key_rate_scale", "release", "lfo_amplitude"};

// Tells sample_header_line which keys must have a hexadecimal value; a key outside this list may
// hold other text.
bool is_header_number_key(const char *key)
{
    for (const char *k : header_number_keys)
        if (std::strcmp(key, k) == 0)
            return true;
    return false;
}

// The block array while samples.txt is read, and where each sample's bytes came from.
struct block_list {
    // Grown with realloc, so a pointer to an element does not outlive the next add_block.
    pcm_block *blocks = nullptr;
    uint64_t count = 0, capacity = 0;
};

bool add_block(block_list &list, const pcm_block &b)
{
    if (list.count == list.capacity) {
        const uint64_t grown = list.capacity ? list.capacity * 2 : 256;
        // The result goes into a separate pointer because a failed realloc leaves the old array
        // allocated, and the list must still hold it.
        auto *more = static_cast<pcm_block *>(std::realloc(list.blocks, static_cast<size_t>(grown) * sizeof(pcm_block)));
        if (!more)
            return false;
        list.blocks = more;
        list.capacity = grown;
    }
    list.blocks[list.count++] = b;
    return true;
}

// A "page P sets S1 S2 ..." line.
bool read_page_line(char **fields, int count, const char *path)
{
    char *end = nullptr;
    const long long page = std::strtoll(fields[1], &end, 10);
    if (page < 0 || page >= static_cast<long long>(pcm_page_count)) {
        assets_report("%s has a page the board has not", path);
        return false;
    }
    // The set numbers start at the fourth field. One out of range is passed over without a report,
    // and a later line naming the same set replaces its page.
    for (int i = 3; i < count; i++) {
        const unsigned long long set = std::strtoull(fields[i], nullptr, 10);
        // strtoull accepts a minus sign and wraps the value round, so the sign itself is tested.
        if (fields[i][0] != '-' && set < sample_set_count)
            set_pages[set] = static_cast<int32_t>(page);
    }
    return true;
}

// Adds one block to the list from the fields OFFSET, LENGTH and NAME. The WAV is read the first
// time its name appears; a later line with that name places the same bytes at another offset.
// Returns false with the problem reported.
bool read_sample_line(const char *assets_folder, char **fields, block_list &list)
{
    const char *name = fields[2];
    uint64_t offset = 0, length = 0;
    if (!hex_place(fields[0], &offset) || !hex_place(fields[1], &length)) {
        assets_report("the sample %s is not as long as samples.txt says", name);
        return false;
    }
    pcm_block block{};
    for (uint64_t i = 0; i < list.count; i++)
        if (std::strcmp(list.blocks[i].name, name) == 0) {
            // Blocks of one name share these bytes, so they must not be freed block by block.
            block.bytes = list.blocks[i].bytes;
            block.length = list.blocks[i].length;
            break;
        }
    if (!block.bytes) {
        char file[assets_path_size], path[assets_path_size];
        const int n = std::snprintf(file, sizeof file, "sound/samples/%s.wav", name);
        uint8_t *data = nullptr;
        size_t size = 0;
        // The name becomes part of a path, so it is checked first, and a path cut short by
        // snprintf is refused instead of opening some other file.
        const bool placed = assets_name_is_plain(name) && n >= 0 && static_cast<size_t>(n) < sizeof file &&
                            assets_path(path, assets_folder, file);
        if (placed)
            data = assets_read_file(path, &size);
        uint8_t *samples = nullptr;
        uint32_t samples_count = 0;
        const bool ok = data && wav_samples(data, size, &samples, &samples_count);
        // The raw file is done with whether or not its samples were decoded; free takes null when
        // nothing was read.
        std::free(data);
        if (!ok || !assets_own(samples)) {
            // path is filled in when placed is true; otherwise the message is put together from
            // its parts.
            if (placed)
                assets_report("%s cannot be read", path);
            else
                assets_report("%s/sound/samples/%s.wav cannot be read", assets_folder, name);
            return false;
        }
        block.bytes = samples;
        block.length = samples_count;
    }
    // offset is checked on its own first, so that the sum cannot wrap
    if (block.length != length || offset > pcm_space_size || block.length > pcm_space_size - offset) {
        assets_report("the sample %s is not as long as samples.txt says", name);
        return false;
    }
    const size_t name_length = std::strlen(name);
    block.offset = static_cast<uint32_t>(offset);
    // The block needs its own copy of the name because it outlives the list text, which
    // read_sample_list frees.
    block.name = static_cast<char *>(std::malloc(name_length + 1));
    if (!block.name || !assets_own(block.name) || !add_block(list, block)) {
        assets_report("no memory for the sample %s", name);
        return false;
    }
    // The copy in the list holds the same pointer, so filling the name after add_block reaches it
    // too.
    std::memcpy(block.name, name, name_length + 1);
    return true;
}

// Reads the lines in file order up to the first bad one, then sorts and publishes the blocks.
// sample_place searches what is published here.
bool read_sample_list(const char *assets_folder)
{
    char *text = assets_read_list(assets_folder, "sound/samples/samples.txt");
    if (!text)
        return false;
    char path[assets_path_size];
    assets_path(path, assets_folder, "sound/samples/samples.txt");  // it was read: it fits
    block_list list;
    bool ok = true;
    char *cursor = text;
    while (char *line = list_next_line(&cursor)) {
        char *fields[sample_line_fields];
        const int count = list_fields(line, fields, sample_line_fields);
        // Blank and short lines are skipped, which also makes fields[0] to fields[2] present for
        // the readers below.
        if (count < 3)
            continue;
        if (std::strcmp(fields[0], "page") == 0)
            ok = read_page_line(fields, count, path);
        else if (std::strcmp(fields[0], "uses") != 0)
            ok = read_sample_line(assets_folder, fields, list);
        if (!ok)
            break;
    }
    std::free(text);
    // Done after a bad line too, so that the array gathered so far is handed over before the
    // function returns false.
    if (list.blocks && !assets_own(list.blocks)) {
        assets_report("no memory for the samples");
        return false;
    }
    // Order by offset makes the first match in sample_place the lowest one; the stable sort keeps
    // blocks at one offset in their order in the file.
    std::stable_sort(list.blocks, list.blocks + list.count,
                     [](const pcm_block &a, const pcm_block &b) { return a.offset < b.offset; });
    pcm_blocks = list.blocks;
    pcm_block_count = list.count;
    last_pcm.store(0, std::memory_order_relaxed);
    return ok;
}

// The start of a header's sample by a "sets" or "unplayed_sets" value: "S1,S2,...:NAME[+HEX]".
int64_t start_in_sets(const char *value)
{
    // The caller has checked that there is a colon; without one the loop and the name after it
    // would have no bounds.
    const char *colon = std::strchr(value, ':');
    uint32_t mask = 0;
    for (const char *p = value; p < colon;) {
        const char *comma = std::find(p, colon, ',');
        char *end = nullptr;
        const unsigned long long set = std::strtoull(p, &end, 10);
        // Sets on pages 2 and 6 give the mask 0x44. A set without a page adds nothing.
        if (end != p && *p != '-' && set < sample_set_count && set_pages[set] >= 0)
            mask |= 1u << set_pages[set];
        // After the last number, find has returned colon itself, so p moves past it and the loop
        // ends.
        p = comma + 1;
    }
    const int64_t place = sample_place(colon + 1, mask);
    // Keeps the offset within the 512 KB page, as the header's window supplies the rest: 0x1A3000
    // becomes 0x23000.
    return place < 0 ? -1 : (place & 0x7FFFF);
}

bool read_header_list(const char *assets_folder)
{
    char *text = assets_read_list(assets_folder, "sound/samples/headers.txt");
    if (!text)
        return false;
    char path[assets_path_size];
    assets_path(path, assets_folder, "sound/samples/headers.txt");  // it was read: it fits
    bool ok = true;
    char *cursor = text;
    while (char *line = list_next_line(&cursor)) {
        char *fields[header_line_fields];
        const int count = list_fields(line, fields, header_line_fields);
        if (count == 0)
            continue;
        // Stops at the first bad line; headers already written stay in pcm_headers.
        if (!sample_header_line(fields, count, path)) {
            ok = false;
            break;
        }
    }
    std::free(text);
    return ok;
}

}  // namespace

int64_t sample_place(const char *text, uint32_t page_mask)
{
    // The name ends at "+" or at the end of the text.
    const size_t name_length = std::strcspn(text, "+");
    if (name_length >= sample_name_limit)
        return -1;
    for (uint64_t i = 0; i < pcm_block_count; i++) {
        const pcm_block &b = pcm_blocks[i];
        // The lengths are compared as well, so that a name which merely begins another does not
        // match it.
        if (!b.name || std::strlen(b.name) != name_length || std::strncmp(b.name, text, name_length) != 0)
            continue;
        // A block belongs to the page its first byte is in, even if it runs on into the next.
        const bool fits = page_mask ? (page_mask >> (b.offset >> page_shift) & 1) != 0
                                    : b.offset < fixed_samples;
        if (!fits)
            continue;
        uint64_t plus = 0;
        if (text[name_length] == '+' && !hex_place(text + name_length + 1, &plus))
            return -1;
        // The part after "+" is a hexadecimal count of bytes into the space: NAME+20 for a block
        // at 0x180000 gives 0x180020.
        return static_cast<int64_t>(b.offset + (plus & 0xFFFFFFFF));
    }
    return -1;
}

// Needs at least one field, which read_header_list makes sure of. It checks number and kind, takes
// the KEY=VALUE fields in any order, and packs start, loop and length at the end. The fields are
// changed: each "=" found is overwritten to split key from value.
int sample_header_line(char **fields, int count, const char *path)
{
    uint64_t number = 0;
    const bool numbered = hex_place(fields[0], &number) != nullptr;
    // What the kind adds to the start address in the header; sample starts from set pages are page
    // offsets and rely on it.
    uint32_t window = 0;
    bool kind_ok = count >= 3;
    if (kind_ok) {
        if (std::strcmp(fields[1], "fixed") == 0)
            window = 0;
        else if (std::strcmp(fields[1], "window_a") == 0)
            window = 0x100000;
        else if (std::strcmp(fields[1], "window_b") == 0)
            window = 0x180000;
        else
            kind_ok = false;
    }
    if (!kind_ok || !numbered || number >= pcm_header_count) {
        assets_report("%s has a line that is no header", path);
        return 0;
    }
    uint8_t *h = pcm_headers + number * 12;
    // The envelope and LFO fields are ORed in below, so old bits must go first; a repeated number
    // thus replaces the earlier header.
    std::memset(h, 0, 12);
    int64_t start = -1;
    uint64_t loop = 0, length = 0, format = 0;
    for (int i = 2; i < count; i++) {
        char *eq = std::strchr(fields[i], '=');
        if (!eq)
            continue;
        *eq = '\0';
        const char *key = fields[i];
        const char *value = eq + 1;
        // -1 means that the key should give a start but none was found, which is an error below.
        int64_t place = -2;  // -2: this key gives no start
        uint64_t v = 0;
        const bool digits = hex_place(value, &v) != nullptr;
        if (!digits && is_header_number_key(key)) {
            assets_report("%s has a line that is no header", path);
            return 0;
        }
        if (std::strcmp(key, "at") == 0) {
            // A start given as a plain number, with no sample looked up.
            place = digits ? static_cast<int64_t>(v & 0xFFFFFFFF) : -1;
        } else if (std::strcmp(key, "sample") == 0) {
            place = sample_place(value, 0);
        } else if (std::strcmp(key, "sets") == 0 || std::strcmp(key, "unplayed_sets") == 0) {
            if (!std::strchr(value, ':')) {
                assets_report("%s has a line that is no header", path);
                return 0;
            }
            place = start_in_sets(value);
        } else {
            if (std::strcmp(key, "loop") == 0)
                loop = v;
            else if (std::strcmp(key, "length") == 0)
                length = v;
            else if (std::strcmp(key, "format") == 0)
                format = v;
            else if (std::strcmp(key, "lfo_vibrato") == 0)
                h[7] |= static_cast<uint8_t>(v);
            else if (std::strcmp(key, "attack") == 0)
                h[8] |= static_cast<uint8_t>(v << 4);
            else if (std::strcmp(key, "decay1") == 0)
                h[8] |= static_cast<uint8_t>(v & 0x0F);
            else if (std::strcmp(key, "decay_level") == 0)
                h[9] |= static_cast<uint8_t>(v << 4);
            else if (std::strcmp(key, "decay2") == 0)
                h[9] |= static_cast<uint8_t>(v & 0x0F);
            else if (std::strcmp(key, "key_rate_scale") == 0)
                h[10] |= static_cast<uint8_t>(v << 4);
            else if (std::strcmp(key, "release") == 0)
                h[10] |= static_cast<uint8_t>(v & 0x0F);
            else if (std::strcmp(key, "lfo_amplitude") == 0)
                h[11] |= static_cast<uint8_t>(v);
        }
        if (place == -2)
            continue;
        // A header may name its start in several ways, for instance by sets and unplayed_sets, but
        // they must all come to the same place.
        if (place < 0 || (start >= 0 && place != start)) {
            assets_report("%s: header %03lX names a sample that is not there", path,
                          static_cast<unsigned long>(number));
            return 0;
        }
        start = place;
    }
    if (start < 0) {
        assets_report("%s: header %03lX plays no sample", path, static_cast<unsigned long>(number));
        return 0;
    }
    const uint32_t s = static_cast<uint32_t>(start);
    // The length is stored as its 16-bit negative: 0x1000 becomes 0xF000, and 0x10000 becomes 0.
    const uint32_t length_word = static_cast<uint32_t>(0x10000 - length) & 0xFFFF;
    // The format goes into the top three bits of the byte, above the address: format 1, start
    // 0x23000 and window 0x100000 give 0x323000, so 0x32. The windows have zero low 16 bits, so
    // the next two bytes can come from s alone.
    h[0] = static_cast<uint8_t>((static_cast<uint32_t>(format) << 21 | (s + window)) >> 16);
    h[1] = static_cast<uint8_t>(s >> 8);
    h[2] = static_cast<uint8_t>(s);
    h[3] = static_cast<uint8_t>(loop >> 8);
    h[4] = static_cast<uint8_t>(loop);
    h[5] = static_cast<uint8_t>(length_word >> 8);
    h[6] = static_cast<uint8_t>(length_word);
    return 1;
}

int assets_read_samples(const char *assets_folder)
{
    // Cleared on each load because page 0 is a real page, and pages from an earlier load must not
    // remain.
    for (int32_t &p : set_pages)
        p = -1;
    // headers.txt is not read when samples.txt fails, as its names and sets are looked up in what
    // that gave.
    return read_sample_list(assets_folder) && read_header_list(assets_folder);
}
