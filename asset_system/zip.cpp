#include "asset_system/zip.h"

#include "asset_system/inflate.h"
#include "runtime/checksums.h"
#include "runtime/memory.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t end_record_signature = 0x06054B50;
constexpr uint32_t central_entry_signature = 0x02014B50;
constexpr uint32_t local_header_signature = 0x04034B50;
constexpr uint64_t end_record_size = 22;
constexpr uint64_t central_entry_size = 46;
constexpr uint64_t local_header_size = 30;
constexpr uint64_t longest_comment = 65536;

// zip64: the end record's fields at their largest mean the real ones are in the zip64 end
// record, found through the locator right before the end record; an entry's sizes and local
// header offset at 0xFFFFFFFF are in its zip64 extra field, in that order.
constexpr uint32_t zip64_end_signature = 0x06064B50;
constexpr uint32_t zip64_locator_signature = 0x07064B50;
constexpr uint64_t zip64_locator_size = 20;
constexpr uint64_t zip64_end_size = 56;
constexpr uint16_t zip64_extra_id = 0x0001;
constexpr uint32_t in_zip64 = 0xFFFFFFFF;

constexpr uint16_t method_stored = 0;
constexpr uint16_t method_deflated = 8;

// The file an entry holds, in a new buffer, or null when it cannot be taken.
uint8_t *entry_bytes(const uint8_t *archive, uint64_t size, uint16_t method, uint32_t crc, uint64_t packed,
                     uint64_t unpacked, uint64_t local)
{
    if (local > size || size - local < local_header_size || read32(archive + local) != local_header_signature)
        return nullptr;
    const uint64_t data = local + local_header_size + read16(archive + local + 26) + read16(archive + local + 28);
    if (data > size || size - data < packed)
        return nullptr;
    if (method != method_stored && method != method_deflated)
        return nullptr;
    if (method == method_stored && packed != unpacked)
        return nullptr;
    auto *out = static_cast<uint8_t *>(std::malloc(unpacked ? static_cast<size_t>(unpacked) : 1));
    if (out == nullptr)
        return nullptr;
    const bool ok = method == method_stored
                        ? (std::memcpy(out, archive + data, static_cast<size_t>(unpacked)), true)
                        : inflate_raw(archive + data, packed, out, unpacked) == 1;
    if (!ok || crc32_of(out, static_cast<size_t>(unpacked)) != crc) {
        std::free(out);
        return nullptr;
    }
    return out;
}

uint64_t read64(const uint8_t *p) { return read32(p) | uint64_t{read32(p + 4)} << 32; }

// The entry count and the central directory's place, from the end record or, for a zip64
// archive, from its zip64 end record; false when the zip64 records are not whole and in place.
bool directory_of(const uint8_t *archive, uint64_t size, uint64_t end, uint64_t *entries, uint64_t *at)
{
    *entries = read16(archive + end + 10);
    *at = read32(archive + end + 16);
    const bool marked = *entries == 0xFFFF || read32(archive + end + 12) == in_zip64 || *at == in_zip64;
    if (!marked || end < zip64_locator_size || read32(archive + end - zip64_locator_size) != zip64_locator_signature)
        return true;
    const uint64_t record = read64(archive + end - zip64_locator_size + 8);
    if (record > size || size - record < zip64_end_size || read32(archive + record) != zip64_end_signature)
        return false;
    *entries = read64(archive + record + 32);
    *at = read64(archive + record + 48);
    return true;
}

// The 64-bit sizes and local header offset of a central entry whose 32-bit ones are 0xFFFFFFFF,
// from its zip64 extra field (extra bytes at extra); false when a value it needs is missing.
bool zip64_values(const uint8_t *extra, uint64_t extra_length, uint64_t *unpacked, uint64_t *packed, uint64_t *local)
{
    for (uint64_t at = 0; extra_length - at >= 4;) {
        const uint16_t id = read16(extra + at);
        const uint64_t length = read16(extra + at + 2);
        at += 4;
        if (length > extra_length - at)
            return false;
        if (id == zip64_extra_id) {
            const uint8_t *v = extra + at;
            uint64_t left = length;
            for (uint64_t *value : {unpacked, packed, local}) {
                if (*value != in_zip64)
                    continue;
                if (left < 8)
                    return false;
                *value = read64(v);
                v += 8;
                left -= 8;
            }
            return true;
        }
        at += length;
    }
    return *unpacked != in_zip64 && *packed != in_zip64 && *local != in_zip64;
}

} // namespace

int zip_read_files(const uint8_t *archive, uint64_t size, const rom_file *table, uint32_t count, uint8_t **slots)
{
    if (size < end_record_size)
        return 0;
    // the end record lies before a comment of at most 65,535 bytes
    uint64_t end = size - end_record_size;
    const uint64_t stop = end > longest_comment ? end - longest_comment : 0;
    while (read32(archive + end) != end_record_signature) {
        if (end == stop)
            return 0;
        end--;
    }
    uint64_t entries = 0, at = 0;
    if (!directory_of(archive, size, end, &entries, &at))
        return 0;
    for (uint64_t e = 0; e < entries; e++) {
        if (at > size || size - at < central_entry_size || read32(archive + at) != central_entry_signature)
            return 0;
        const uint8_t *c = archive + at;
        const uint16_t method = read16(c + 10);
        const uint32_t crc = read32(c + 16);
        uint64_t packed = read32(c + 20);
        uint64_t unpacked = read32(c + 24);
        const uint64_t name_length = read16(c + 28), extra_length = read16(c + 30), comment_length = read16(c + 32);
        uint64_t local = read32(c + 42);
        // an entry whose zip64 values are not there is damaged, and passed over like any other
        bool whole = true;
        if (packed == in_zip64 || unpacked == in_zip64 || local == in_zip64) {
            const uint64_t extra = at + central_entry_size + name_length;
            whole = extra <= size && size - extra >= extra_length &&
                    zip64_values(archive + extra, extra_length, &unpacked, &packed, &local);
        }
        at += central_entry_size + name_length + extra_length + comment_length;
        if (!whole)
            continue;

        for (uint32_t s = 0; s < count; s++) {
            if (slots[s] != nullptr || table[s].crc32 != crc || table[s].size != unpacked)
                continue;
            slots[s] = entry_bytes(archive, size, method, crc, packed, unpacked, local);
            break;
        }
    }
    return 1;
}
