// Synthetic ROM sets: files of a table's sizes and CRC-32s (filled with a pattern, then four
// bytes set so that the CRC matches), written loose into a folder or packed into a zip.
#pragma once

#include "asset_system/zip.h"

#include <cstdint>
#include <string>
#include <vector>

using rom_bytes = std::vector<uint8_t>;

// The default pattern: differs by file and by offset, and is never 0xFF-blank for long.
uint8_t rom_pattern(uint32_t file, uint32_t offset);
using rom_fill = uint8_t (*)(uint32_t file, uint32_t offset);

// Sets the last four bytes so that the whole has the given CRC-32 (at least 4 bytes).
void force_crc32(rom_bytes &data, uint32_t crc);

// Each file of the table: size bytes of the fill, with the table's CRC-32.
std::vector<rom_bytes> synthetic_rom_files(const rom_file *table, uint32_t count, rom_fill fill = rom_pattern);

// Writes the files under the table's names; false on failure.
bool write_rom_folder(const std::string &folder, const rom_file *table, const std::vector<rom_bytes> &files);

struct zip_entry {
    std::string name;
    rom_bytes data;
    uint16_t method = 0;         // 0 stored, 8 deflated (by zlib), anything else: stored bytes under that method
    std::string extra = {};      // extra field, in the local header and the central entry alike
};

// A zip archive of the entries, in order, with a comment after the end record. As zip64, the
// end record's counts and places and every central entry's sizes and local header offset
// read 0xFFFF and 0xFFFFFFFF, and the real ones stand in a zip64 end record (found through
// its locator before the end record) and in each central entry's zip64 extra field.
enum class zip_form { plain, zip64 };
rom_bytes zip_archive(const std::vector<zip_entry> &entries, const std::string &comment = "",
                      zip_form form = zip_form::plain);
