// Reading a whole file and opening a plain one: what is read, what is refused, and that nothing
// waits on a named pipe that no program writes into.
#include "asset_system/read_whole.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct read_case {
    const char *what;
    const char *name;  // in the test's folder
    uint64_t limit;
    const char *read;  // null: refused
};
constexpr read_case read_cases[] = {
    {"a file", "file", UINT64_MAX, "0123456789"},
    {"a file as long as the limit", "file", 10, "0123456789"},
    {"a file over the limit", "file", 9, nullptr},
    {"an empty file", "empty", UINT64_MAX, nullptr},
    {"no file", "none", UINT64_MAX, nullptr},
    {"a folder", "folder", UINT64_MAX, nullptr},
    {"a named pipe with no writer", "pipe", UINT64_MAX, nullptr},
    {"a link to the file", "link", UINT64_MAX, "0123456789"},
};

// Each case's answers, in a child that a wait on the pipe would see killed: 0 when every
// answer was the one expected.
int read_every_case(const std::string &folder)
{
    alarm(10);
    int wrong = 0;
    for (const read_case &c : read_cases) {
        const std::string path = folder + "/" + c.name;
        uint64_t size = 1;
        uint8_t *data = read_whole(path.c_str(), &size, c.limit);
        const std::string got = data ? std::string(reinterpret_cast<char *>(data), size) : "";
        std::free(data);
        const bool right = c.read ? data && got == c.read : !data && size == 0;
        FILE *f = open_regular(path.c_str());
        const bool regular = f != nullptr;
        if (f)
            std::fclose(f);
        // every case but the missing file, the folder and the pipe is a regular file
        const bool plain = std::string(c.name) != "none" && std::string(c.name) != "folder" &&
                           std::string(c.name) != "pipe";
        if (!right || regular != plain) {
            std::fprintf(stderr, "%s: %s\n", c.what, !right ? "read_whole" : "open_regular");
            wrong++;
        }
    }
    return wrong;
}

} // namespace

TEST(read_whole, takes_a_regular_file_within_its_limit_and_waits_on_nothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    temp_dir dir;
    ASSERT_TRUE(write_file(dir.file("file"), "0123456789"));
    ASSERT_TRUE(write_file(dir.file("empty"), ""));
    std::filesystem::create_directories(dir.file("folder"));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("file", dir.file("link"));
    EXPECT_EXIT(std::exit(read_every_case(dir.path)), testing::ExitedWithCode(0), "");
}

// A refused file is told from a missing one: whatever is there names something, a name under
// a file or a link to nothing names nothing.
TEST(read_whole, a_path_names_something_when_anything_is_there)
{
    temp_dir dir;
    ASSERT_TRUE(write_file(dir.file("file"), "x"));
    std::filesystem::create_directories(dir.file("folder"));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("file", dir.file("link"));
    std::filesystem::create_symlink("gone", dir.file("dangling"));
    const struct {
        const char *name;
        bool named;
    } cases[] = {{"file", true},  {"folder", true},    {"pipe", true},     {"link", true},
                 {"none", false}, {"file/ghost_1.bin", false}, {"dangling", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(path_names_something(dir.file(c.name).c_str()), c.named);
    }
}
