// The BMP files our makers write (font.bmp, input_prompts.bmp): 24 bits a pixel, rows from the
// bottom up, each row padded to a multiple of 4 bytes, the same bytes to every path given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace bmp_file {

inline void put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The file's bytes for width x height pixels 0x00RRGGBB, rows from the top.
inline std::vector<uint8_t> bytes(const std::vector<uint32_t> &rgb, int width, int height)
{
    const uint32_t header = 14 + 40, row_bytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixels = row_bytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    put32(bmp, header + pixels);
    put32(bmp, 0);
    put32(bmp, header);
    put32(bmp, 40);
    put32(bmp, static_cast<uint32_t>(width));
    put32(bmp, static_cast<uint32_t>(height));
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0);  // no compression
    put32(bmp, pixels);
    put32(bmp, 2835);  // 72 dots an inch
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            const uint32_t c = rgb[static_cast<size_t>(y) * width + x];
            bmp.push_back(static_cast<uint8_t>(c));
            bmp.push_back(static_cast<uint8_t>(c >> 8));
            bmp.push_back(static_cast<uint8_t>(c >> 16));
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < row_bytes; pad++)
            bmp.push_back(0);
    }
    return bmp;
}

// Writes the bytes to each path; false (with "TOOL: PATH cannot be written") at the first failure.
inline bool write_each(const char *tool, const std::vector<uint8_t> &bmp, int count, char **paths)
{
    for (int i = 0; i < count; i++) {
        FILE *f = std::fopen(paths[i], "wb");
        const bool written = f && std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
        if (!f || std::fclose(f) != 0 || !written) {
            std::fprintf(stderr, "%s: %s cannot be written\n", tool, paths[i]);
            return false;
        }
    }
    return true;
}

} // namespace bmp_file
