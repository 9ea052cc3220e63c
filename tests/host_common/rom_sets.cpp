/*
 * Builds the synthetic ROM set in three forms from the same file table: loose files, a zip, and a
 * folder of symbolic links into the loose files. The links hold no data, so they depend on the
 * loose folder staying in place.
 */
#include "rom_sets.h"

#include "asset_system/rom_set.h"
#include "support/rom_set_builder.h"
#include "support/temp_dir.h"

#include <cstring>
#include <filesystem>

const std::string &loose_rom_set()
{
    static temp_dir dir;
    static const bool written = write_rom_folder(dir.path, files, synthetic_rom_files(files, rom_file_count));
    // The statics make the first call write the set and later calls reuse it; a failed write is
    // remembered as an empty path.
    static const std::string folder = written ? dir.path : "";
    return folder;
}

bool write_zipped_rom_set(const std::string &path, const char *left_out)
{
    std::vector<zip_entry> entries;
    {
        const auto set = synthetic_rom_files(files, rom_file_count);
        for (uint32_t i = 0; i < rom_file_count; i++)
            if (!left_out || std::strcmp(files[i].name, left_out) != 0)
                entries.push_back({std::string("set/") + files[i].name, set[i]});
    }
    const rom_bytes zip = zip_archive(entries);
    return write_file(path, zip.data(), zip.size());
}

bool link_rom_files(const std::string &folder, const char *left_out)
{
    const std::string &from = loose_rom_set();
    if (from.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (uint32_t i = 0; i < rom_file_count; i++) {
        if (left_out && std::strcmp(files[i].name, left_out) == 0)
            continue;
        // A link cannot replace an existing name, so a folder that already holds one of these
        // files gives false.
        std::filesystem::create_symlink(from + "/" + files[i].name, folder + "/" + files[i].name, ec);
        if (ec)
            return false;
    }
    return true;
}
