// The tests never touch the real home folder: before any test runs (and so before SDL works
// out its preference folder), XDG_DATA_HOME and HOME point into a folder of this run's own,
// removed at the end by the process that made it.
#include "private_home.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

struct home_folder {
    std::string path;
    pid_t maker;
    home_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-home-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
        maker = getpid();
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
    }
    ~home_folder()
    {
        // a death test's child leaves the folder to its parent
        if (getpid() == maker && !path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};

home_folder &home()
{
    static home_folder folder;
    return folder;
}

// made as the program starts, before main
const bool made = !home().path.empty();

} // namespace

const std::string &private_home()
{
    (void)made;
    return home().path;
}

std::string private_preference_folder()
{
    return home().path + "/data/Velmora/";
}
