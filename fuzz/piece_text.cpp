// Section text from outside: every format's parser must stay inside the text and the piece.
#include "asset_system/assets.h"
#include "asset_system/piece_formats.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
char name_text[] = "known_table";
asset_name names[] = {{name_text, 0x1234}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the format, the second the piece's size; the rest is the text.
    if (size < 2)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    const uint32_t capacity = data[1];
    std::vector<uint8_t> piece(capacity + 1);
    static asset_region region;
    region.names = names;
    region.name_count = 1;
    values_reader r{piece.data(), capacity, 0, "fuzzed", nullptr, &region};
    assets_problem[0] = '\0';
    int ok;
    switch (data[0] & 3) {
    case 0: ok = hex_values(&r, text.c_str(), 1, 0); break;
    case 1: ok = hex_values(&r, text.c_str(), 2, 0); break;
    case 2: ok = hex_values(&r, text.c_str(), 1, 1); break;
    default: ok = typed_values(&r, text.c_str()); break;
    }
    if (r.written > capacity)
        __builtin_trap();
    if (ok && r.units) {
        asset_piece p{0, r.written, piece.data(), r.units};
        host_order(&p);
    }
    std::free(r.units);
    return 0;
}
