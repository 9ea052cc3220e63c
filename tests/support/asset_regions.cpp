/*
 * Fills an asset region with pieces of computed bytes and detaches them again on destruction; the
 * region only borrows this object's storage, which must outlive its use.
 */
#include "support/asset_regions.h"

synthetic_region::synthetic_region(asset_region &r, std::initializer_list<piece_spec> specs) : region(r)
{
    uint64_t total = 0;
    for (const auto &s : specs) {
        // One byte more than the piece, set to 0 below and not counted in its size.
        bytes.emplace_back(new uint8_t[s.size + 1]);
        uint8_t *b = bytes.back().get();
        for (uint32_t i = 0; i < s.size; ++i)
            b[i] = asset_pattern(s.address + i);
        b[s.size] = 0;
        pieces.push_back({s.address, s.size, b, nullptr});
        total += s.size;
    }
    region.pieces = pieces.empty() ? nullptr : pieces.data();
    region.piece_count = pieces.size();
    region.last_piece.store(0);
    region.total_bytes = total;
}

synthetic_region::~synthetic_region()
{
    region.pieces = nullptr;
    region.piece_count = 0;
    region.last_piece.store(0);
    region.total_bytes = 0;
    region.names = nullptr;
    region.name_count = 0;
}

void synthetic_region::set_names(std::initializer_list<name_spec> sorted_names)
{
    name_texts.clear();
    names.clear();
    for (const auto &n : sorted_names)
        name_texts.emplace_back(n.name);
    // A second loop, because growing name_texts can move the strings and their character data.
    for (size_t i = 0; i < name_texts.size(); ++i)
        names.push_back({name_texts[i].data(), sorted_names.begin()[i].address});
    region.names = names.data();
    region.name_count = names.size();
}
