// Reading files out of a zip archive in memory, recognised by CRC-32 and size alone:
// the end record, the central directory and the local headers; stored and deflated entries.
// A zip64 archive (as zip -fz writes) is read through its zip64 end record and locator and its
// entries' zip64 extra fields, every size and offset checked against the archive.
#pragma once

#include <cstdint>

struct rom_file {
    const char *name;
    uint32_t crc32;
    uint32_t size;
};

// Fills the still-empty slots (null) of a file table from the entries that match them: a
// new buffer (free with std::free) of the file's size for each. 0 when the archive has no
// end record, a central directory entry lies outside it or lacks its signature, or its zip64
// end records are broken, else 1. A damaged entry (its data outside the archive, its zip64
// values missing, its bytes not its CRC-32) is passed over. Entry names are never read.
int zip_read_files(const uint8_t *archive, uint64_t size, const rom_file *table, uint32_t count, uint8_t **slots);
