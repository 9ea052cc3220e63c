// Where both programs find the game's assets: --assets, the program's own pack, the search
// folders in turn, and the first-run window when none will do; velmora also keeps a pack.
#pragma once

#include "host/common/command_line.h"
#include "host/common/host_common.h"

// The folders searched for the assets, in order: the base folder, the folder that holds the
// application bundle, the saves folder, the current folder (""); each ends in a separator.
constexpr int host_search_most = 4;
struct host_search {
    char folders[host_search_most][host_path_size];
    int count;
};
void host_search_folders(const char *base, const char *saves, host_search *search);

enum host_assets_result {
    host_assets_loaded,
    host_assets_failed,     // assets_problem holds the loader's text
    host_assets_abandoned,  // the first-run window was closed without assets
};

// The pack a program keeps: "velmora.assets" in host_assets_home. False when the path
// would be cut.
bool host_own_pack(const char *base, const char *saves, char (&pack)[host_path_size]);

// Loads the assets named by --assets, else the first found in the search folders, else takes
// them out of the ROM set through the first-run window titled with the program's title.
// A program that keeps a pack (velmora) first loads its own pack, and a damaged one is logged
// as made again, deleted and searched past; assets that came from no pack are then written
// into its pack when it is missing (a failed write is logged and the run goes on). The other
// never writes a pack.
host_assets_result host_load_assets(const host_program &program, const host_options &options,
                                    const host_search &search, const char *base, const char *saves);
