// Synthetic pieces in an asset region (program or sound): a test states the addresses and
// sizes, every byte holds asset_pattern(address), and the region is emptied again at the end.
#pragma once

#include "asset_system/assets.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

constexpr uint8_t asset_pattern(uint32_t address)
{
    return static_cast<uint8_t>(address * 7 + (address >> 8) + 1);
}

struct piece_spec {
    uint32_t address;
    uint32_t size;
};

struct synthetic_region {
    asset_region &region;
    std::vector<asset_piece> pieces;
    std::vector<std::unique_ptr<uint8_t[]>> bytes;
    std::vector<asset_name> names;
    std::vector<std::string> name_texts;

    synthetic_region(asset_region &r, std::initializer_list<piece_spec> specs);
    ~synthetic_region();
    synthetic_region(const synthetic_region &) = delete;
    synthetic_region &operator=(const synthetic_region &) = delete;

    // names.txt entries; give them sorted by name.
    struct name_spec {
        const char *name;
        uint32_t address;
    };
    void set_names(std::initializer_list<name_spec> sorted_names);
};
