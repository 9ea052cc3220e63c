// A region of the assets folder from outside: layout.json, names.txt and the section file
// pieces.txt, from one text split at its form feeds, read for the program or the sound region
// (the first byte's low bit picks it). Two font pictures and two MIDI files lie in the folder,
// so that pieces naming them are read through the font and sequence readers.
#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/png_write.h"
#include "fuzz/fuzz_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string folder;

void put(const std::string &relative, const void *data, size_t size)
{
    FILE *f = std::fopen((folder + "/" + relative).c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A one-track MIDI file whose sequence the sound program plays (13 bytes), with the effect's
// header marker when header is 0-255.
std::vector<uint8_t> midi(int header)
{
    std::vector<uint8_t> track;
    if (header >= 0)
        track.insert(track.end(), {0x00, 0xFF, 0x7F, 0x03, 0x7D, 0x48, static_cast<uint8_t>(header)});
    track.insert(track.end(), {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40, 0x00, 0x90, 0x3E, 0x64, 0x60,
                               0xFF, 0x2F, 0x00});
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k', 0, 0, 0,
                              static_cast<uint8_t>(track.size())};
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

void make_folder()
{
    folder = fuzz_folder("region");
    for (const char *d : {"data", "sound", "sound/data"})
        mkdir((folder + "/" + d).c_str(), 0755);
    // 16 glyphs: 512 bytes as the text font, 128 as the one-bit font
    std::vector<uint8_t> pens(64 * 8);
    for (size_t i = 0; i < pens.size(); i++)
        pens[i] = static_cast<uint8_t>(i * 13 + 5);
    for (const char *region : {"data", "sound/data"}) {
        if (!write_png(folder.c_str(), (std::string(region) + "/font.png").c_str(), 128, 8, pens.data(), 64))
            std::abort();
        const auto sequence = midi(-1), effect = midi(0x42);
        put(std::string(region) + "/sequence.mid", sequence.data(), sequence.size());
        put(std::string(region) + "/effect.mid", effect.data(), effect.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (folder.empty())
        make_folder();
    if (size < 1)
        return 0;
    assets_reset();
    assets_problem[0] = '\0';
    asset_region &region = data[0] & 1 ? sound : program;
    // layout.json, names.txt and pieces.txt, in that order; a missing part is an empty file
    const char *text = reinterpret_cast<const char *>(data + 1);
    const char *end = text + (size - 1);
    for (const char *name : {"layout.json", "names.txt", "pieces.txt"}) {
        const void *split = std::memchr(text, '\f', static_cast<size_t>(end - text));
        const char *stop = split ? static_cast<const char *>(split) : end;
        put(std::string(region.folder) + "/" + name, text, static_cast<size_t>(stop - text));
        text = stop < end ? stop + 1 : end;
    }
    read_region(folder.c_str(), &region);
    if (std::strlen(assets_problem) >= sizeof assets_problem)
        __builtin_trap();
    // every piece read lies inside its region, in the order the layout gave
    const uint64_t limit = &region == &sound ? sound_space_size : program_space_size;
    for (uint64_t i = 0; i < region.piece_count; i++)
        if (uint64_t{region.pieces[i].address} + region.pieces[i].size > limit)
            __builtin_trap();
    return 0;
}
