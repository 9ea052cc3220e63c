/*
 * Makes ROM files and zip archives in memory for tests. synthetic_rom_files fills each file to its
 * table size and then has force_crc32 bend the last four bytes to the table's CRC; the result can
 * go to write_rom_folder as loose files or into zip_entry data for zip_archive. The put helpers
 * append little-endian values, the byte order of zip headers.
 */
#include "support/rom_set_builder.h"

#include "runtime/checksums.h"
#include "support/temp_dir.h"
#include "support/zlib_deflate.h"


uint8_t rom_pattern(uint32_t file, uint32_t offset)
{
    // The first term repeats every 256 bytes, so the second shifts the pattern each 512: file 0
    // has 3 at offset 0 and 10 at offset 512, and file 1 starts with 44.
    return static_cast<uint8_t>(offset * 13 + (offset >> 9) * 7 + file * 41 + 3);
}

void force_crc32(rom_bytes &data, uint32_t crc)
{
    // The CRC register steps as c' = T[(c ^ b) & 0xFF] ^ (c >> 8), and the top bytes of the
    // 256 table entries all differ: so from the register wanted at the end, the table entry
    // of each of the last four steps follows (top byte first), and then each byte from the
    // register before it.
    uint32_t table[256];
    int by_top_byte[256];
    for (uint32_t i = 0; i < 256; i++) {
        const uint8_t b = static_cast<uint8_t>(i);
        table[i] = ~crc32_extend(0xFFFFFFFFu, &b, 1); // one step from a zero register
        by_top_byte[table[i] >> 24] = static_cast<int>(i);
    }
    // With fewer than four bytes this would wrap round to a huge length.
    const size_t n = data.size() - 4;
    // Undoes the CRC's final inversion to get the register wanted after the last byte.
    uint32_t x = ~crc;
    uint32_t index[4];
    for (int k = 3; k >= 0; k--) {
        index[k] = static_cast<uint32_t>(by_top_byte[x >> 24]);
        // Taking the table entry out leaves the earlier register shifted down by 8; shifting back
        // restores its upper 24 bits. The lost low byte does no harm, since four steps back need
        // just the four top bytes known at the start.
        x = (x ^ table[index[k]]) << 8;
    }
    uint32_t c = ~crc32_of(data.data(), n);
    for (int k = 0; k < 4; k++) {
        // The step's index is the register's low byte xor the data byte, so the same xor gives the
        // data byte.
        data[n + k] = static_cast<uint8_t>(index[k] ^ (c & 0xFF));
        c = table[index[k]] ^ (c >> 8);
    }
}

std::vector<rom_bytes> synthetic_rom_files(const rom_file *table, uint32_t count, rom_fill fill)
{
    std::vector<rom_bytes> out(count);
    for (uint32_t f = 0; f < count; f++) {
        out[f].resize(table[f].size);
        for (uint32_t i = 0; i < table[f].size; i++)
            out[f][i] = fill(f, i);
        // Must come after the fill, as it overwrites the last four bytes and depends on those
        // before them.
        force_crc32(out[f], table[f].crc32);
    }
    return out;
}

bool write_rom_folder(const std::string &folder, const rom_file *table, const std::vector<rom_bytes> &files)
{
    // The count comes from files, so the table needs at least as many entries. A failure stops the
    // loop and leaves the files already written.
    for (size_t f = 0; f < files.size(); f++)
        if (!write_file(folder + "/" + table[f].name, files[f].data(), files[f].size()))
            return false;
    return true;
}

namespace {

void put16(rom_bytes &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(rom_bytes &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void put64(rom_bytes &b, uint64_t v)
{
    put32(b, static_cast<uint32_t>(v));
    put32(b, static_cast<uint32_t>(v >> 32));
}

} // namespace

rom_bytes zip_archive(const std::vector<zip_entry> &entries, const std::string &comment, zip_form form)
{
    const bool zip64 = form == zip_form::zip64;
    rom_bytes zip, central;
    for (const auto &e : entries) {
        // Method 8 alone is compressed, as raw deflate without a zlib header; the CRC below is of
        // the unpacked data either way.
        const rom_bytes packed = e.method == 8 ? zlib_raw_deflate(e.data.data(), e.data.size(), 6) : e.data;
        const uint32_t crc = crc32_of(e.data.data(), e.data.size());
        // Taken before the local header is appended, so it is where that header starts.
        const auto offset = static_cast<uint32_t>(zip.size());
        // local header
        put32(zip, 0x04034B50);
        put16(zip, 20);
        put16(zip, 0);
        put16(zip, e.method);
        put32(zip, 0); // time and date
        put32(zip, crc);
        put32(zip, static_cast<uint32_t>(packed.size()));
        put32(zip, static_cast<uint32_t>(e.data.size()));
        put16(zip, static_cast<uint32_t>(e.name.size()));
        put16(zip, static_cast<uint32_t>(e.extra.size()));
        zip.insert(zip.end(), e.name.begin(), e.name.end());
        zip.insert(zip.end(), e.extra.begin(), e.extra.end());
        zip.insert(zip.end(), packed.begin(), packed.end());
        // its central directory entry, with the zip64 extra field after the entry's own
        rom_bytes extra(e.extra.begin(), e.extra.end());
        if (zip64) {
            put16(extra, 0x0001);
            // Three 8-byte values follow, in fixed order: unpacked size, packed size, header
            // offset.
            put16(extra, 24);
            put64(extra, e.data.size());
            put64(extra, packed.size());
            put64(extra, offset);
        }
        put32(central, 0x02014B50);
        put16(central, zip64 ? 45 : 20);
        put16(central, zip64 ? 45 : 20);
        put16(central, 0);
        put16(central, e.method);
        put32(central, 0);
        put32(central, crc);
        put32(central, zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(packed.size()));
        put32(central, zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(e.data.size()));
        put16(central, static_cast<uint32_t>(e.name.size()));
        put16(central, static_cast<uint32_t>(extra.size()));
        put16(central, 0); // comment length
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, zip64 ? 0xFFFFFFFF : offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
        central.insert(central.end(), extra.begin(), extra.end());
    }
    const auto central_offset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    if (zip64) {
        const auto record = static_cast<uint64_t>(zip.size());
        put32(zip, 0x06064B50);
        // 2 + 2 + 4 + 4 bytes and four 8-byte values make 44.
        put64(zip, 44);  // the record's size after this field
        put16(zip, 45);
        put16(zip, 45);
        put32(zip, 0);
        put32(zip, 0);
        put64(zip, entries.size());
        put64(zip, entries.size());
        put64(zip, central.size());
        put64(zip, central_offset);
        put32(zip, 0x07064B50);
        put32(zip, 0);
        // The locator holds the offset saved before the zip64 end record was appended.
        put64(zip, record);
        put32(zip, 1);
    }
    put32(zip, 0x06054B50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, zip64 ? 0xFFFF : static_cast<uint32_t>(entries.size()));
    put16(zip, zip64 ? 0xFFFF : static_cast<uint32_t>(entries.size()));
    put32(zip, zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(central.size()));
    put32(zip, zip64 ? 0xFFFFFFFF : central_offset);
    put16(zip, static_cast<uint32_t>(comment.size()));
    zip.insert(zip.end(), comment.begin(), comment.end());
    return zip;
}
