// The synthetic ROM set of these tests, written once a run: its 17 loose files in one folder,
// and zip archives of them made on request.
#pragma once

#include <string>

// The folder of loose files (ends without a separator).
const std::string &loose_rom_set();
// A zip of the set at path, without the file of the given name when one is given.
bool write_zipped_rom_set(const std::string &path, const char *left_out = nullptr);
// Links the loose files into folder, leaving one out when asked.
bool link_rom_files(const std::string &folder, const char *left_out = nullptr);
