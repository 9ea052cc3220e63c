/*
 * Builds a synthetic ROM set in a temporary folder, runs the real extraction on it and keeps the
 * result for the whole test program. The first request does the work and later ones share it. The
 * table list is separate and needs no extraction.
 */
#include "support/game_assets.h"

#include "asset_system/extract.h"
#include "asset_system/game_tables.h"
#include "asset_system/rom_set.h"
#include "support/rom_set_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

temp_dir &assets_dir()
{
    // Static, so the extracted files stay on disk between tests.
    static temp_dir dir;
    return dir;
}

extracted_game_assets extract_once()
{
    extracted_game_assets made;
    const temp_dir &dir = assets_dir();
    const std::string set = dir.file("set");
    made.folder = dir.file("assets");
    bool written = false;
    {
        // The set's file data is released at the end of this block, before extraction starts.
        const auto files_of_the_set = synthetic_rom_files(files, rom_file_count);
        written = write_rom_folder(set, files, files_of_the_set);
    }
    EXPECT_TRUE(written) << "the synthetic ROM set cannot be written";
    const char *problem = game_assets_extract(set.c_str(), made.folder.c_str());
    EXPECT_EQ(problem, nullptr) << problem;
    // Copied straight after extraction, before other tests can overwrite the shared arrays.
    made.program.assign(game_program, game_program + game_program_size);
    made.sound.assign(game_sound, game_sound + game_sound_size);
    return made;
}

}  // namespace

const extracted_game_assets &game_assets()
{
    static const extracted_game_assets made = extract_once();
    return made;
}

game_table_list known_game_tables()
{
    // The returned list only points into this vector, which must therefore be static.
    static const std::vector<game_table_entry> known = [] {
        std::vector<game_table_entry> v;
        for (const game_table_entry &t : game_tables)
            if (t.address != unknown_address)
                v.push_back(t);
        return v;
    }();
    return {known.data(), static_cast<uint32_t>(known.size())};
}
