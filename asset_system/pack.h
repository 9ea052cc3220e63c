// The assets pack: everything a folder load produces, already converted, in one binary file
// ("KVMB") that is read with one file read and used in place.
//
// All integers are unsigned 32-bit little-endian and every run of bytes is padded with zero
// bytes to a multiple of 4: magic, version 1, tables hash, the program and sound regions
// (piece count, then each piece's address, size and bytes), the tile map (a bit a tile) and
// the pens of the tiles it marks, the sprite blocks (count, then first word, word count and
// words), the 512 sample headers, the sample blocks (count, then offset, length and bytes).
//
// The tables hash is 32-bit FNV-1a over the named table list (each name's bytes, then its
// address) continued over the assets version, so a pack written from another build's table
// list or another build's assets is not taken as current.
#pragma once

#include "asset_system/assets_load.h"

#include <cstdint>
#include <cstdio>

constexpr uint32_t pack_version = 1;

// Null on success, else why not, for the caller's one line (save_file_say): the save writer's
// reason, or "pieces of the assets overlap". The file is written through the save writer
// (save_file.h), so a failed write leaves the old pack as it was. Each region's pieces are
// written in address order, as the reader takes them, whatever order the folder's layout
// gave; pieces that overlap make no pack.
const char *assets_pack_write(const char *path);
// Null on success, else a problem text. The file's buffer lives until the next assets_reset.
const char *assets_load_pack(const char *path);
// The same from a buffer the caller keeps alive until the next assets_reset; the pieces,
// tiles, sprites and samples point into it, and the tile pens are masked to 0-15 in place.
const char *assets_load_pack_bytes(uint8_t *data, uint64_t size);

// The hash a pack must carry for a table list and an assets version.
uint32_t pack_tables_hash(const game_table_list &tables, uint32_t assets_version);

struct pack_reader {
    uint8_t *position;
    uint64_t left;
};

bool pack_put32(FILE *file, uint32_t value);
bool pack_put_bytes(FILE *file, const void *bytes, uint64_t length);
bool pack_get32(pack_reader *reader, uint32_t *out);
// A run of length bytes and its padding; null when fewer remain.
uint8_t *pack_get_bytes(pack_reader *reader, uint64_t length);

bool assets_pack_write_data(FILE *file);
bool assets_pack_write_media(FILE *file);
// False with a problem text in *problem when the bytes are not as a pack's.
bool assets_pack_read_data(pack_reader *reader, const char **problem);
bool assets_pack_read_media(pack_reader *reader, const char **problem);
