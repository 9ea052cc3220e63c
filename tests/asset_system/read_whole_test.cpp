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

// One of each kind of thing in a file's place, in the test's folder: "file" (ten bytes),
// "empty", "folder", "pipe" (a named pipe no program writes into), "link" (to the file) and
// "dangling" (a link to nothing).
bool make_each_kind(const temp_dir &dir)
{
    if (!write_file(dir.file("file"), "0123456789") || !write_file(dir.file("empty"), "") ||
        mkfifo(dir.file("pipe").c_str(), 0644) != 0)
        return false;
    std::filesystem::create_directories(dir.file("folder"));
    std::filesystem::create_symlink("file", dir.file("link"));
    std::filesystem::create_symlink("gone", dir.file("dangling"));
    return true;
}

} // namespace

TEST(read_whole, takes_a_regular_file_within_its_limit_and_waits_on_nothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    temp_dir dir;
    ASSERT_TRUE(make_each_kind(dir));
    EXPECT_EXIT(std::exit(read_every_case(dir.path)), testing::ExitedWithCode(0), "");
}

// A refused file is told from a missing one: whatever is there names something, a name under
// a file or a link to nothing names nothing.
TEST(read_whole, a_path_names_something_when_anything_is_there)
{
    temp_dir dir;
    ASSERT_TRUE(make_each_kind(dir));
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

// Why nothing was read, for each kind of thing in a file's place: what the readers that write
// their file back, the ghosts and the mapping file's hint go by.
TEST(read_whole, says_why_it_gave_nothing_and_open_regular_the_same)
{
    temp_dir dir;
    ASSERT_TRUE(make_each_kind(dir));
    std::filesystem::create_symlink("loop_b", dir.file("loop_a"));
    std::filesystem::create_symlink("loop_a", dir.file("loop_b"));
    const bool root = geteuid() == 0;  // root opens a file of mode 0 all the same
    for (const char *name : {"closed", "closed_empty"}) {
        ASSERT_TRUE(write_file(dir.file(name), std::string(name) == "closed" ? "0123456789" : ""));
        ASSERT_EQ(chmod(dir.file(name).c_str(), 0), 0);
    }
    struct why_case {
        const char *name;  // in the test's folder, or a path from "/"
        uint64_t limit;
        read_whole_result read, opened;
        bool as_root;  // the case holds for root too
    };
    const why_case cases[] = {
        {"file", UINT64_MAX, read_whole_read, read_whole_read, true},
        {"file", 9, read_whole_too_large, read_whole_read, true},
        {"empty", UINT64_MAX, read_whole_empty, read_whole_read, true},
        {"none", UINT64_MAX, read_whole_missing, read_whole_missing, true},
        {"file/under", UINT64_MAX, read_whole_missing, read_whole_missing, true},
        {"dangling", UINT64_MAX, read_whole_missing, read_whole_missing, true},
        {"folder", UINT64_MAX, read_whole_not_a_file, read_whole_not_a_file, true},
        {"pipe", UINT64_MAX, read_whole_not_a_file, read_whole_not_a_file, true},
        {"/dev/null", UINT64_MAX, read_whole_not_a_file, read_whole_not_a_file, true},
        {"loop_a", UINT64_MAX, read_whole_unreadable, read_whole_unreadable, true},
        // closed to this user: its kind and size are told before that it does not open
        {"closed", UINT64_MAX, read_whole_unreadable, read_whole_unreadable, false},
        {"closed", 9, read_whole_too_large, read_whole_unreadable, false},
        {"closed_empty", UINT64_MAX, read_whole_empty, read_whole_unreadable, false},
    };
    alarm(10);  // a wait on the pipe ends the test
    for (const why_case &c : cases) {
        if (root && !c.as_root)
            continue;
        const std::string path = c.name[0] == '/' ? c.name : dir.file(c.name);
        SCOPED_TRACE(path + " within " + std::to_string(c.limit));
        uint64_t size = 1;
        read_whole_result why = read_whole_unreadable;
        uint8_t *data = read_whole(path.c_str(), &size, c.limit, &why);
        EXPECT_EQ(why, c.read);
        EXPECT_EQ(data != nullptr, c.read == read_whole_read);
        EXPECT_EQ(size, c.read == read_whole_read ? 10u : 0u);
        std::free(data);
        why = read_whole_unreadable;
        FILE *f = open_regular(path.c_str(), &why);
        EXPECT_EQ(why, c.opened);
        EXPECT_EQ(f != nullptr, c.opened == read_whole_read);
        if (f)
            std::fclose(f);
    }
    alarm(0);
}
