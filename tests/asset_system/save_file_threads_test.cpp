// Saves from several threads at once before the umask was read: each new file gets the mode
// the umask gives, and the umask stays as it was.
#include "asset_system/save_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr int threads = 8;
constexpr int saves_each = 40;

// In a process of its own, which has read no umask yet: 0 when every file is 0640 and the
// umask is still 027.
int saves_at_once()
{
    temp_dir dir;
    umask(027);
    std::vector<std::thread> savers;
    for (int t = 0; t < threads; t++)
        savers.emplace_back([&dir, t] {
            for (int n = 0; n < saves_each; n++) {
                const std::string path = dir.file("file_" + std::to_string(t) + "_" + std::to_string(n));
                const uint8_t byte = static_cast<uint8_t>(n);
                host_save_file(path.c_str(), &byte, 1);
            }
        });
    for (std::thread &s : savers)
        s.join();
    int wrong = 0;
    for (int t = 0; t < threads; t++)
        for (int n = 0; n < saves_each; n++) {
            struct stat st {};
            const std::string path = dir.file("file_" + std::to_string(t) + "_" + std::to_string(n));
            if (stat(path.c_str(), &st) != 0 || (st.st_mode & 07777) != 0640)
                wrong++;
        }
    const mode_t mask = umask(022);
    if (wrong == 0 && mask == 027)
        return 0;
    std::fprintf(stderr, "%d of %d new files not 0640; the umask after them %03o\n", wrong, threads * saves_each,
                 static_cast<unsigned>(mask));
    return 1;
}

} // namespace

TEST(save_file_threads, saves_at_once_from_a_fresh_process_give_new_files_the_umasks_mode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(saves_at_once()), testing::ExitedWithCode(0), "");
}
