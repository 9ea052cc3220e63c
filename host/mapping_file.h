// The gamepad mapping file gamecontrollerdb.txt, which SDL reads at start-up: the wheel set-up
// rewrites it with the wheel's new layout, keeping every other line as it stands.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t mapping_file_limit = uint64_t{16} << 20;
// A layout of the wheel itself longer than this is its own no longer (a line of another device
// is kept whatever its length).
constexpr size_t mapping_own_line_limit = 2047;

extern const char mapping_file_comment[];

// The file's new contents (free with std::free) and their size: the old lines in order, each
// followed by a line feed, but the wheel's own layouts (starting with its GUID text in any case
// and a comma) that name this platform, name none or are over-long; the comment when the old
// file is empty; then the new line and a line feed. Null when there is no memory for it.
uint8_t *mapping_file_rewrite(const uint8_t *old, size_t old_size, const char *guid_text, const char *platform,
                              const char *line, size_t *size);
