#include "asset_system/zip.h"

#include "asset_system/inflate.h"
#include "runtime/checksums.h"
#include "runtime/memory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t end_record_signature = 0x06054B50;
constexpr uint32_t central_entry_signature = 0x02014B50;
constexpr uint32_t local_header_signature = 0x04034B50;
constexpr uint64_t end_record_size = 22;
constexpr uint64_t central_entry_size = 46;
constexpr uint64_t local_header_size = 30;
constexpr uint64_t longest_comment = 65536;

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
    const uint32_t entries = read16(archive + end + 10);
    uint64_t at = read32(archive + end + 16);
    for (uint32_t e = 0; e < entries; e++) {
        if (at > size || size - at < central_entry_size || read32(archive + at) != central_entry_signature)
            return 0;
        const uint8_t *c = archive + at;
        const uint16_t method = read16(c + 10);
        const uint32_t crc = read32(c + 16);
        const uint32_t packed = read32(c + 20);
        const uint32_t unpacked = read32(c + 24);
        const uint64_t name_length = read16(c + 28), extra_length = read16(c + 30), comment_length = read16(c + 32);
        const uint32_t local = read32(c + 42);
        at += central_entry_size + name_length + extra_length + comment_length;

        for (uint32_t s = 0; s < count; s++) {
            if (slots[s] != nullptr || table[s].crc32 != crc || table[s].size != unpacked)
                continue;
            slots[s] = entry_bytes(archive, size, method, crc, packed, unpacked, local);
            break;
        }
    }
    return 1;
}
