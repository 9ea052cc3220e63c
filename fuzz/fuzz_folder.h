// A fuzz target's folder of files: one a process, under the build folder's fuzz-temp, removed
// when the process exits. A crash ends a run without its exit handlers, so each target that
// starts first removes the folders of processes that are gone.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <unistd.h>

#ifndef VELMORA_FUZZ_TEMP
#error "the fuzz targets' CMake file gives the folder for their files"
#endif

namespace fuzz_files {

inline std::string &own_folder()
{
    static std::string folder;
    return folder;
}

// The process that made a folder named "<target>-<pid>", or 0 when the name is not one.
inline pid_t maker_of(const std::string &name)
{
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash + 1 == name.size())
        return 0;
    char *end = nullptr;
    const long pid = std::strtol(name.c_str() + dash + 1, &end, 10);
    return *end == '\0' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

}  // namespace fuzz_files

// The calling process's folder for one target (made once; the same path on every call).
inline const std::string &fuzz_folder(const char *target)
{
    std::string &folder = fuzz_files::own_folder();
    if (!folder.empty())
        return folder;
    namespace fs = std::filesystem;
    const fs::path root = VELMORA_FUZZ_TEMP;
    std::error_code ec;
    fs::create_directories(root, ec);
    for (const auto &entry : fs::directory_iterator(root, ec)) {
        const pid_t pid = fuzz_files::maker_of(entry.path().filename().string());
        if (pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
    folder = (root / (std::string(target) + "-" + std::to_string(getpid()))).string();
    fs::remove_all(folder, ec);
    if (!fs::create_directories(folder, ec))
        std::abort();
    std::atexit([] {
        std::error_code e;
        std::filesystem::remove_all(fuzz_files::own_folder(), e);
    });
    return folder;
}
