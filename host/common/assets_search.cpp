// The assets search.
#include "host/common/assets_search.h"

#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/extract.h"
#include "asset_system/hex_digits.h"
#include "asset_system/pack.h"
#include "asset_system/paths.h"
#include "asset_system/read_whole.h"
#include "asset_system/save_file.h"
#include "host/common/first_run.h"

#include <cstdio>
#include <cstring>

namespace {

// Settles where the assets come from and loads them. host_load_assets tries the --assets path, or
// else the program's own pack and then search_folders, which walks the list built by
// host_search_folders and falls back to the first-run window. Loader calls hand back a problem
// text or null, which loaded turns into a result. The from_pack flag travels back up so that
// assets already read from a pack are not packed again.
constexpr char pack_name[] = "velmora.assets";

// The assets version a folder's version.txt names; false when it does not read.
bool read_version(const char *path, uint32_t *version)
{
    FILE *f = open_regular(path);
    if (!f)
        return false;
    // The read stops at 31 bytes, so the terminator written at text[length] stays inside the
    // buffer.
    char text[32] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[length] = 0;
    uint64_t value = 0;
    if (!hex_place(text, &value) || value > UINT32_MAX)
        return false;
    *version = static_cast<uint32_t>(value);
    return true;
}

host_assets_result loaded(const char *problem)
{
    return problem ? host_assets_failed : host_assets_loaded;
}

// The window fills target first and the load then reads the same folder, so a finished extraction
// can still end as host_assets_failed.
host_assets_result first_run_on(const host_program &program, const char *target, const char *base,
                                const char *saves, const char *set)
{
    if (!first_run(program.title, base, saves, target, set))
        return host_assets_abandoned;
    return loaded(assets_load(target));
}

// The search folders in turn; *from_pack tells whether a pack was loaded.
host_assets_result search_folders(const host_program &program, const host_options &options,
                                  const host_search &search, const char *base, const char *saves, bool *from_pack)
{
    // The first folder holding a pack or a layout.json decides the result: a load that fails there
    // is returned, and later folders are not tried.
    for (int i = 0; i < search.count; i++) {
        const char *folder = search.folders[i];
        char pack[host_path_size];
        if (path_concat(pack, folder, pack_name) && host_readable(pack)) {
            *from_pack = true;
            return loaded(assets_load_pack(pack));
        }
        char assets[host_path_size], layout[host_path_size], version_file[host_path_size];
        // The parts are joined without adding a separator, so the current folder "" gives "assets"
        // and then "assets/data/layout.json".
        if (!path_concat(assets, folder, "assets") || !path_concat(layout, assets, "/data/layout.json") ||
            !path_concat(version_file, assets, "/version.txt") || !host_readable(layout))
            continue;
        // A folder without a version.txt is loaded as it is; one whose version is unreadable or
        // differs from the game's is extracted again in place.
        if (!host_readable(version_file))
            return loaded(assets_load(assets));
        uint32_t version = 0;
        if (read_version(version_file, &version) && version == game_assets_version())
            return loaded(assets_load(assets));
        return first_run_on(program, assets, base, saves, options.game);
    }
    char target[host_path_size];
    if (!path_concat(target, host_assets_home(saves, base), "assets")) {
        std::snprintf(assets_problem, sizeof assets_problem, "the assets folder's path is too long");
        return host_assets_failed;
    }
    return first_run_on(program, target, base, saves, options.game);
}

} // namespace

void host_search_folders(const char *base, const char *saves, host_search *search)
{
    search->count = 0;
    auto add = [search](const char *folder) {
        // A folder that does not fit with its terminator is left out of the list. The four add
        // calls below match host_search_most, so another one needs a larger array.
        const size_t length = std::strlen(folder);
        if (length < host_path_size)
            std::memcpy(search->folders[search->count++], folder, length + 1);
    };
    if (base)
        add(base);
    char holder[host_path_size];
    if (app_folder(base, holder))
        add(holder);
    if (saves)
        add(saves);
    add("");
}

bool host_own_pack(const char *base, const char *saves, char (&pack)[host_path_size])
{
    return path_concat(pack, host_assets_home(saves, base), pack_name);
}

host_assets_result host_load_assets(const host_program &program, const host_options &options,
                                    const host_search &search, const char *base, const char *saves)
{
    char own[host_path_size];
    // When the path would be cut, keeps turns false, and own is then never read.
    const bool keeps = program.keeps_pack && host_own_pack(base, saves, own);
    bool from_pack = false;
    host_assets_result result;
    if (options.assets) {
        from_pack = host_names_pack(options.assets);
        result = loaded(from_pack ? assets_load_pack(options.assets) : assets_load(options.assets));
    } else {
        if (keeps && host_readable(own)) {
            if (!assets_load_pack(own))
                return host_assets_loaded;
            std::fprintf(stderr, "%s: %s: made again\n", own, assets_problem);
            // Deleting the damaged pack before the search keeps it from being found again there,
            // and lets the missing-pack test below write a new one.
            std::remove(own);
        }
        result = search_folders(program, options, search, base, saves, &from_pack);
    }
    // A failed write is only logged; result stays host_assets_loaded because the assets are
    // already in memory.
    if (result == host_assets_loaded && keeps && !from_pack && !host_readable(own))
        if (const char *why = assets_pack_write(own))
            save_file_say(own, why);
    return result;
}
