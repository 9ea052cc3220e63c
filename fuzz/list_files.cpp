// The assets folder's list files from outside: tilesets.txt, sheets.txt with a sheet's JSON,
// samples.txt and headers.txt. The first byte picks the file; the rest is its text. A small
// picture and a WAV file lie in the folder, so that lines naming them are read further.
#include "asset_system/assets.h"
#include "asset_system/assets_files.h"
#include "asset_system/assets_load.h"
#include "asset_system/samples.h"
#include "asset_system/sheets.h"
#include "asset_system/tilesets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// A 16 x 16 picture of 8-bit indexes, stored without compression.
const uint8_t small_png[] = {
    0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
    0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 16, 0, 0, 0, 16, 8, 3, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 1, 27, 'I', 'D', 'A', 'T', 0x78, 0x01, 0x01, 0x10, 0x01, 0xEF, 0xFE,
    // 16 rows of a filter byte and 16 pixels follow in the stored block
};

void make_folder()
{
    char pattern[] = "/tmp/velmora-fuzz-lists-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    for (const char *d : {"tilesets", "sprites", "sound", "sound/samples"})
        mkdir((folder + "/" + d).c_str(), 0755);
    std::string png(reinterpret_cast<const char *>(small_png), sizeof small_png);
    for (int r = 0; r < 16; r++) {
        png += '\0';
        for (int x = 0; x < 16; x++)
            png += static_cast<char>(x + r);
    }
    png += std::string(8, '\0');  // the Adler-32 value and the chunk CRC, neither checked
    png += std::string("\0\0\0\0IEND\0\0\0\0", 12);
    for (const char *name : {"tilesets/t.png", "sprites/s.png"})
        put(name, png.data(), png.size());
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
