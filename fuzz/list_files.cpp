// The assets folder's list files from outside: tilesets.txt, sheets.txt with a sheet's JSON,
// samples.txt and headers.txt. The first byte picks the file; the rest is its text. Pictures
// of the sizes the readers need and a WAV file lie in the folder, so that lines naming them
// are read through: t.png holds 2,048 tiles (512 x 1024), so sixteen lines of t cover the
// board's tiles and a read can succeed.
#include "asset_system/assets.h"
#include "asset_system/assets_files.h"
#include "asset_system/assets_load.h"
#include "asset_system/png_write.h"
#include "asset_system/samples.h"
#include "asset_system/sheets.h"
#include "asset_system/tilesets.h"
#include "fuzz/fuzz_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A picture of 4-bit pens, two a byte, that differ from pixel to pixel.
void picture(const char *relative, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> pens(width / 2 * height);
    for (size_t i = 0; i < pens.size(); i++)
        pens[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    if (!write_png(folder.c_str(), relative, width, height, pens.data(), width / 2))
        std::abort();
}

void make_folder()
{
    folder = fuzz_folder("list_files");
    for (const char *d : {"tilesets", "sprites", "sound", "sound/samples"})
        mkdir((folder + "/" + d).c_str(), 0755);
    picture("tilesets/t.png", 512, 1024);
    picture("tilesets/u.png", 512, 16);
    picture("sprites/s.png", 256, 16);
    const uint8_t wav[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                           1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x44, 0xAC, 0, 0, 1, 0, 8, 0,
                           'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
    put("sound/samples/w.wav", wav, sizeof wav);
    put("sprites/sheets.txt", "s\n", 2);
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
    switch (data[0] & 3) {
    case 0:
        put("tilesets/tilesets.txt", data + 1, size - 1);
        assets_read_tilesets(folder.c_str());
        break;
    case 1:
        put("sprites/s.json", data + 1, size - 1);
        assets_read_sprites(folder.c_str());
        break;
    case 2: {
        // samples.txt and headers.txt from one text, split at its first form feed
        const char *text = reinterpret_cast<const char *>(data + 1);
        const void *split = std::memchr(text, '\f', size - 1);
        const size_t first = split ? static_cast<size_t>(static_cast<const char *>(split) - text) : size - 1;
        put("sound/samples/samples.txt", text, first);
        put("sound/samples/headers.txt", text + first, size - 1 - first);
        assets_read_samples(folder.c_str());
        break;
    }
    default: {
        std::string line(reinterpret_cast<const char *>(data + 1), size - 1);
        char *fields[8];
        const int n = list_fields(line.data(), fields, 8);
        if (n > 8)
            __builtin_trap();
        break;
    }
    }
    if (std::strlen(assets_problem) >= sizeof assets_problem)
        __builtin_trap();
    return 0;
}
