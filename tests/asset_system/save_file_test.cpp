// Save files written whole: a temporary file of the saving process's own beside the file,
// renamed over it; what stays in the folder when a save fails or two programs save at once.
#include "asset_system/save_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool save(const std::string &path, const std::string &bytes)
{
    return host_save_file(path.c_str(), reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

mode_t permissions_of(const std::string &path)
{
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? s.st_mode & 07777 : 0;
}

// A different byte at every offset, different for each seed.
std::string pattern(size_t size, uint8_t seed)
{
    std::string s(size, 0);
    for (size_t i = 0; i < size; i++)
        s[i] = static_cast<char>(seed + i * 7 + (i >> 8));
    return s;
}

} // namespace

TEST(host_save_file, the_file_is_replaced_whole_and_nothing_else_stays)
{
    struct save_case {
        const char *what;
        std::string before;  // empty: no file yet
        std::string saved;
    };
    const save_case cases[] = {
        {"a new file", "", "abc"},
        {"over a longer file", pattern(5000, 1), pattern(300, 2)},
        {"over a shorter file", "x", pattern(70000, 3)},
        {"no bytes", "old", ""},
    };
    const mode_t mask = umask(022);
    for (const save_case &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        const std::string path = dir.file("velmora.settings");
        if (!c.before.empty()) {
            ASSERT_TRUE(write_file(path, c.before));
            chmod(path.c_str(), 0600);
        }
        EXPECT_TRUE(save(path, c.saved));
        EXPECT_EQ(read_file(path), c.saved);
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"velmora.settings"});
        // the mode a plain create gives under the umask, not the temporary file's 0600
        EXPECT_EQ(permissions_of(path), 0644u);
    }
    umask(mask);
}

TEST(host_save_file, a_save_that_cannot_be_made_leaves_the_folder_as_it_was)
{
    temp_dir dir;
    // no such folder
    EXPECT_FALSE(save(dir.file("gone/velmora.settings"), "abc"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
    // a folder in the file's place: the rename fails, the temporary file goes
    std::filesystem::create_directories(dir.file("taken"));
    ASSERT_TRUE(write_file(dir.file("taken/inside"), "kept"));
    EXPECT_FALSE(save(dir.file("taken"), "abc"));
    EXPECT_EQ(read_file(dir.file("taken/inside")), "kept");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"taken"});
    // no path, and one longer than a path may be
    EXPECT_FALSE(save("", "abc"));
    EXPECT_FALSE(save(dir.path + "/" + std::string(1030 - dir.path.size(), 'n'), "abc"));
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"taken"});
}

namespace {

constexpr int saves_each = 40;
constexpr size_t save_size = 200000;

// In a child: waits for the start, saves its own bytes over the file again and again; exits
// with 0 when every save answered true.
[[noreturn]] void save_again_and_again(int start, const std::string &path, const std::string &bytes)
{
    char go;
    const bool started = read(start, &go, 1) == 1;
    bool all = started;
    for (int i = 0; i < saves_each; i++)
        all = save(path, bytes) && all;
    // _exit: the parent's temporary folder is not the child's to remove
    _exit(all ? 0 : 1);
}

} // namespace

TEST(host_save_file, two_programs_saving_one_file_at_once_leave_a_whole_save_of_one)
{
    temp_dir dir;
    const std::string path = dir.file("velmora.eeprom");
    const std::string bytes[2] = {pattern(save_size, 11), pattern(save_size, 200)};
    ASSERT_TRUE(save(path, "old"));
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[2];
    for (int c = 0; c < 2; c++) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            close(gate[1]);
            save_again_and_again(gate[0], path, bytes[c]);
        }
    }
    close(gate[0]);
    // both start at once
    ASSERT_EQ(write(gate[1], "gg", 2), 2);
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save answered false";
    }
    const std::string left = read_file(path);
    EXPECT_TRUE(left == bytes[0] || left == bytes[1]) << "a save of " << left.size() << " bytes, of neither";
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"velmora.eeprom"});
}
