// Save files written whole: a temporary file of the saving process's own beside the file,
// renamed over it; what stays in the folder when a save fails, is killed or two programs save
// at once; read-only files, the mode kept, and saves through symbolic links.
#include "asset_system/save_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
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

// A path of exactly `length` characters inside top, its folders made (no name longer than a
// folder's entry may be).
std::string deep_path(const std::string &top, size_t length)
{
    std::string path = top;
    while (path.size() + 201 < length) {
        path += "/" + std::string(199, 'd');
        std::filesystem::create_directories(path);
    }
    return path + "/" + std::string(length - path.size() - 1, 'n');
}

} // namespace

TEST(host_save_file, the_file_is_replaced_whole_keeps_its_mode_and_nothing_else_stays)
{
    struct save_case {
        const char *what;
        std::string before;  // empty: no file yet
        mode_t mode_before;
        std::string saved;
        mode_t mode;
    };
    // a new file: the mode a plain create gives under the umask, not the temporary file's 0600
    const save_case cases[] = {
        {"a new file", "", 0, "abc", 0644},
        {"over a longer file", pattern(5000, 1), 0600, pattern(300, 2), 0600},
        {"over a shorter file", "x", 0640, pattern(70000, 3), 0640},
        {"no bytes", "old", 0666, "", 0666},
    };
    const mode_t mask = umask(022);
    save_file_read_umask();
    for (const save_case &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        const std::string path = dir.file("velmora.settings");
        if (!c.before.empty()) {
            ASSERT_TRUE(write_file(path, c.before));
            ASSERT_EQ(chmod(path.c_str(), c.mode_before), 0);
        }
        EXPECT_TRUE(save(path, c.saved));
        EXPECT_EQ(read_file(path), c.saved);
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"velmora.settings"});
        EXPECT_EQ(permissions_of(path), c.mode);
    }
    umask(mask);
    save_file_read_umask();
}

TEST(host_save_file, a_save_that_cannot_be_made_is_named_once_and_leaves_the_folder_as_it_was)
{
    temp_dir dir;
    struct failed_case {
        const char *what;
        std::string path;
        std::string why;
    };
    std::filesystem::create_directories(dir.file("taken"));
    ASSERT_TRUE(write_file(dir.file("taken/inside"), "kept"));
    // whose temporary ".velmora-save-XXXXXX" beside it would not fit a path
    const std::string too_long = deep_path(dir.file("deep"), save_file_path_most + 1);
    const failed_case cases[] = {
        {"no such folder", dir.file("gone/velmora.settings"), std::strerror(ENOENT)},
        {"a folder in the file's place", dir.file("taken"), "it is not a file"},
        {"longer than a save's path may be", too_long, std::strerror(ENAMETOOLONG)},
    };
    for (const failed_case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save(c.path, "abc"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.path + " cannot be written: " + c.why + "\n");
        EXPECT_EQ(read_file(dir.file("taken/inside")), "kept");
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"deep", "taken"}));
    }
    // no path is no file: nothing to say
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save("", "abc"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // the longest path a save takes
    const std::string longest = too_long.substr(0, too_long.size() - 1);
    ASSERT_EQ(longest.size(), save_file_path_most);
    EXPECT_TRUE(save(longest, "abc"));
    EXPECT_EQ(read_file(longest), "abc");
}

TEST(host_save_file, a_read_only_file_is_not_replaced_and_the_save_says_so_once)
{
    for (const mode_t mode : {0444u, 0400u, 0000u}) {
        SCOPED_TRACE(mode);
        temp_dir dir;
        const std::string path = dir.file("controls.ini");
        ASSERT_TRUE(write_file(path, "the player's own"));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        // through a link too: its target is what is read-only
        ASSERT_EQ(symlink("controls.ini", dir.file("link.ini").c_str()), 0);
        for (const std::string &saved : {path, dir.file("link.ini")}) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(save(saved, "defaults"));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), saved + " cannot be written: it is read-only\n");
        }
        EXPECT_EQ(read_file(path), "the player's own");
        EXPECT_EQ(permissions_of(path), mode);
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"controls.ini", "link.ini"}));
    }
}

namespace {

// What a path is, as the save must leave it: its kind, and a device's number.
std::string kind_of(const std::string &path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return "nothing";
    if (S_ISCHR(st.st_mode))
        return "a device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    if (S_ISFIFO(st.st_mode))
        return "a named pipe";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISLNK(st.st_mode))
        return "a link";
    return "a file";
}

// A socket bound at path, the descriptor kept open (-1 when none could be made).
int bound_socket(const std::string &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(host_save_file, only_a_file_is_replaced_never_a_device_a_named_pipe_or_a_socket_nor_through_a_link)
{
    temp_dir dir;
    // As root a save over the machine's /dev/null would replace it: root makes a null device of
    // its own here instead; a user, who may not replace /dev/null, links to that one.
    const std::string device = dir.file("null");
    const bool own_device = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const std::string device_target = own_device ? device : "/dev/null";
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
    const int socket_fd = bound_socket(dir.file("socket"));
    ASSERT_GE(socket_fd, 0) << std::strerror(errno);
    std::filesystem::create_directories(dir.file("folder"));
    // a ghost file linked to each, to throw its saves away
    for (const char *name : {"null", "pipe", "socket", "folder"})
        ASSERT_EQ(symlink(std::string(name == std::string("null") ? device_target : name).c_str(),
                          dir.file(std::string("ghost_") + name + ".bin").c_str()),
                  0);
    struct kind_case {
        std::string saved;
        std::string left;  // the node the save must leave as it was
    };
    std::vector<kind_case> cases = {
        {"pipe", "pipe"}, {"socket", "socket"}, {"folder", "folder"},
        {"ghost_null.bin", device_target}, {"ghost_pipe.bin", "pipe"}, {"ghost_socket.bin", "socket"},
        {"ghost_folder.bin", "folder"},
    };
    if (own_device)
        cases.push_back({"null", "null"});
    const std::vector<std::string> names = names_in(dir.path);
    for (const kind_case &c : cases) {
        SCOPED_TRACE(c.saved);
        const std::string left = c.left[0] == '/' ? c.left : dir.file(c.left);
        const std::string before = kind_of(left);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save(dir.file(c.saved), "a ghost"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), dir.file(c.saved) + " cannot be written: it is not a file\n");
        EXPECT_EQ(kind_of(left), before);
        EXPECT_EQ(names_in(dir.path), names) << "no temporary beside it";
    }
    EXPECT_EQ(kind_of(device_target), "a device 1,3");
    close(socket_fd);
}

TEST(host_save_file, a_file_keeps_its_owner_and_group_where_the_system_allows_it)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    struct owner_case {
        const char *what;
        uid_t uid;
        gid_t gid;
    };
    // another user's file that root saves, as a run under sudo to reach a wheel does
    const owner_case cases[] = {
        {"another user's and group's", 1234, 5678},
        {"another user's, root's group", 1234, 0},
        {"root's, another group", 0, 5678},
        {"root's own", 0, 0},
    };
    for (const owner_case &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        const std::string path = dir.file("controls.ini");
        ASSERT_TRUE(write_file(path, "old"));
        ASSERT_EQ(chmod(path.c_str(), 0664), 0);
        ASSERT_EQ(chown(path.c_str(), c.uid, c.gid), 0);
        // directly, and through a link (its target's owner)
        ASSERT_EQ(symlink("controls.ini", dir.file("link.ini").c_str()), 0);
        for (const std::string &saved : {path, dir.file("link.ini")}) {
            EXPECT_TRUE(save(saved, "new " + saved));
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.uid);
            EXPECT_EQ(st.st_gid, c.gid);
            EXPECT_EQ(st.st_mode & 07777, 0664u);
            EXPECT_EQ(read_file(path), "new " + saved);
        }
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"controls.ini", "link.ini"}));
    }
    // a new file is the saver's
    temp_dir dir;
    EXPECT_TRUE(save(dir.file("velmora.ini"), "new"));
    struct stat st {};
    ASSERT_EQ(stat(dir.file("velmora.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_gid, getegid());
}

namespace {

std::string link_text(const std::string &path)
{
    char text[path_buffer_size];
    const ssize_t n = readlink(path.c_str(), text, sizeof text);
    return n < 0 ? std::string() : std::string(text, static_cast<size_t>(n));
}

} // namespace

TEST(host_save_file, a_save_through_a_symbolic_link_writes_its_target_and_the_link_stays)
{
    struct link_case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;  // name in links/, what it holds
        bool there;                                               // the target is there before
        std::string saved;                                        // the target, which gets the bytes
    };
    temp_dir dir;
    const std::string files = dir.file("files");
    const link_case cases[] = {
        {"a link beside its file", {{"controls.ini", "own.ini"}}, true, "links/own.ini"},
        {"a relative link into another folder", {{"controls.ini", "../files/own.ini"}}, true, "files/own.ini"},
        {"an absolute link", {{"controls.ini", files + "/own.ini"}}, true, "files/own.ini"},
        {"a link to a link, each relative to its own folder",
         {{"controls.ini", "second.ini"}, {"second.ini", "../files/own.ini"}},
         true,
         "files/own.ini"},
        {"a link to a file not there yet", {{"controls.ini", "../files/new.ini"}}, false, "files/new.ini"},
    };
    const mode_t mask = umask(022);
    save_file_read_umask();
    for (const link_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.file("links"));
        std::filesystem::remove_all(files);
        std::filesystem::create_directories(dir.file("links"));
        std::filesystem::create_directories(files);
        if (c.there) {
            ASSERT_TRUE(write_file(dir.file(c.saved), "old"));
            ASSERT_EQ(chmod(dir.file(c.saved).c_str(), 0600), 0);
        }
        for (const auto &[name, text] : c.links)
            ASSERT_EQ(symlink(text.c_str(), dir.file("links/" + name).c_str()), 0);
        const std::vector<std::string> links_before = names_in(dir.file("links"));
        const std::vector<std::string> files_before = names_in(files);

        EXPECT_TRUE(save(dir.file("links/controls.ini"), "new bytes"));
        EXPECT_EQ(read_file(dir.file(c.saved)), "new bytes");
        for (const auto &[name, text] : c.links)
            EXPECT_EQ(link_text(dir.file("links/" + name)), text) << name;
        EXPECT_EQ(permissions_of(dir.file(c.saved)), c.there ? 0600u : 0644u);
        // nothing else in either folder: the temporary was beside the target and renamed
        std::vector<std::string> files_after = files_before;
        if (!c.there)
            files_after.push_back("new.ini");
        EXPECT_EQ(names_in(files), files_after);
        EXPECT_EQ(names_in(dir.file("links")), links_before);
    }
    umask(mask);
    save_file_read_umask();

    // links in a ring lead to no file
    std::filesystem::create_directories(dir.file("ring"));
    ASSERT_EQ(symlink("b", dir.file("ring/a").c_str()), 0);
    ASSERT_EQ(symlink("a", dir.file("ring/b").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save(dir.file("ring/a"), "x"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), dir.file("ring/a") + " cannot be written: " + std::strerror(ELOOP) + "\n");
    EXPECT_EQ(names_in(dir.file("ring")), (std::vector<std::string>{"a", "b"}));
}

namespace {

// Dates the file `seconds` back.
void age(const std::string &path, int seconds)
{
    const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A file left in the folder, as old as it is, and whether the save or start-up removes it.
struct left_case {
    std::string name;
    int age;  // seconds since it last changed
    bool removed;
};

// Each case's file made with its age.
template <size_t n>
void leave(const temp_dir &dir, const left_case (&cases)[n])
{
    for (const left_case &c : cases) {
        ASSERT_TRUE(write_file(dir.file(c.name), "cut"));
        age(dir.file(c.name), c.age);
    }
}

// The folder's names after: those given, and the cases' that stay.
template <size_t n>
std::vector<std::string> left_after(std::vector<std::string> names, const left_case (&cases)[n])
{
    for (const left_case &c : cases)
        if (!c.removed)
            names.push_back(c.name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(host_save_file, a_killed_saves_old_temporary_goes_at_its_files_next_save_and_a_players_own_files_stay)
{
    temp_dir dir;
    // removed: by the save of the file its name begins with
    const left_case cases[] = {
        // a killed save's, of each of the files saved below
        {"velmora.ini.velmora-save-Ab12Cd", 120, true},
        {"controls.ini.velmora-save-zzzzzz", save_file_leftover_age + 5, true},
        {"ghost_3.bin.velmora-save-000000", 120, true},
        // another program's save in flight
        {"velmora.ini.velmora-save-Zz99zz", 0, false},
        {"velmora.ini.velmora-save-Ab12Ce", 30, false},
        // a player's own, however old: their own names, of a form no different from mkstemp's
        // letters and digits
        {"velmora.ini.backup", 120, false},
        {"velmora.ini.2024v1", 120, false},
        {"controls.ini.before", 120, false},
        {"ghost_3.bin.copy01", 120, false},
        {"velmora.ini.Ab12Cd", 120, false},
        // near the writer's, but not it
        {"velmora.ini.velmora-save-Ab12C", 120, false},
        {"velmora.ini.velmora-save-Ab12Cde", 120, false},
        {"velmora.ini.velmora-save-Ab-2Cd", 120, false},
        {"velmora.ini.velmora-saveAb12Cd", 120, false},
        {"xvelmora.ini.velmora-save-Ab12Cd", 120, false},   // another file's: its own next save
        {"velmora.eeprom.velmora-save-Ab12Cd", 120, false},
    };
    const char *const saved[] = {"velmora.ini", "controls.ini", "ghost_3.bin"};
    for (const char *name : saved)
        ASSERT_TRUE(save(dir.file(name), "old"));
    leave(dir, cases);
    // a hard link of the player's to the file, and an old folder of the writer's form
    ASSERT_EQ(link(dir.file("velmora.ini").c_str(), dir.file("velmora.ini.linked").c_str()), 0);
    age(dir.file("velmora.ini.linked"), 120);
    std::filesystem::create_directories(dir.file("velmora.ini.velmora-save-Folder"));
    age(dir.file("velmora.ini.velmora-save-Folder"), 120);

    for (const char *name : saved) {
        EXPECT_TRUE(save(dir.file(name), "new"));
        EXPECT_EQ(read_file(dir.file(name)), "new");
    }
    EXPECT_EQ(names_in(dir.path), left_after({"controls.ini", "ghost_3.bin", "velmora.ini", "velmora.ini.linked",
                                              "velmora.ini.velmora-save-Folder"},
                                             cases));
    EXPECT_EQ(read_file(dir.file("velmora.ini.linked")), "old") << "the player's link to the old file";
    EXPECT_EQ(read_file(dir.file("velmora.ini.backup")), "cut");
}

TEST(save_file_clear_leftovers, the_writers_old_temporaries_of_any_file_go_and_nothing_else)
{
    temp_dir dir;
    const left_case cases[] = {
        {"velmora.assets.velmora-save-Ab12Cd", 120, true},
        {"ghost_0.bin.velmora-save-q1w2e3", save_file_leftover_age + 5, true},
        {"anything.velmora-save-ABCDEF", 120, true},
        {"velmora.assets.velmora-save-Ab12Ce", 10, false},   // a save in flight
        {"velmora.assets.backup", 120, false},
        {"velmora.assets.Ab12Cd", 120, false},
        {".velmora-save-Ab12Cd", 120, false},                 // the mark of no file's name
        {"velmora.ini", 120, false},
    };
    leave(dir, cases);
    // a link of that form is no temporary of the writer's, nor is what it leads to touched
    ASSERT_EQ(symlink("velmora.ini", dir.file("velmora.ini.velmora-save-Link00").c_str()), 0);
    age(dir.file("velmora.ini.velmora-save-Link00"), 120);
    std::filesystem::create_directories(dir.file("sub"));
    ASSERT_TRUE(write_file(dir.file("sub/velmora.ini.velmora-save-Ab12Cd"), "cut"));
    age(dir.file("sub/velmora.ini.velmora-save-Ab12Cd"), 120);

    save_file_clear_leftovers((dir.path + "/").c_str());
    EXPECT_EQ(names_in(dir.path), left_after({"sub", "velmora.ini.velmora-save-Link00"}, cases));
    EXPECT_EQ(read_file(dir.file("velmora.ini")), "cut");
    EXPECT_EQ(names_in(dir.file("sub")), std::vector<std::string>{"velmora.ini.velmora-save-Ab12Cd"})
        << "only the folder itself";
    // no folder, or one that is not there: nothing happens
    save_file_clear_leftovers(nullptr);
    save_file_clear_leftovers(dir.file("gone/").c_str());
}

namespace {

// In a child: saves `bytes` over path again and again until it is killed, after saying that it
// started.
[[noreturn]] void save_until_killed(int started, const std::string &path, const std::string &bytes)
{
    const char go = 'g';
    if (write(started, &go, 1) != 1)
        _exit(1);
    for (;;)
        save(path, bytes);
}

} // namespace

TEST(host_save_file, saves_killed_between_their_temporary_and_the_rename_are_cleared_by_the_next)
{
    // a save through a link, so that where the temporaries lie shows: beside the target
    temp_dir dir;
    std::filesystem::create_directories(dir.file("saves"));
    std::filesystem::create_directories(dir.file("files"));
    const std::string path = dir.file("saves/velmora.eeprom");
    ASSERT_EQ(symlink("../files/eeprom", path.c_str()), 0);
    const std::string bytes = pattern(2 << 20, 5);
    ASSERT_TRUE(save(path, "old"));

    // the temporaries killed saves left, wherever they lie
    const auto left_behind = [&] {
        std::vector<std::string> left;
        for (const std::string &name : names_in(dir.file("files")))
            if (name != "eeprom")
                left.push_back("files/" + name);
        for (const std::string &name : names_in(dir.file("saves")))
            if (name != "velmora.eeprom")
                left.push_back("saves/" + name);
        return left;
    };
    std::vector<std::string> leftovers;
    for (int kill_count = 0; kill_count < 100 && leftovers.size() < 3; kill_count++) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            save_until_killed(started[1], path, bytes);
        }
        close(started[1]);
        char go;
        ASSERT_EQ(read(started[0], &go, 1), 1);
        close(started[0]);
        usleep(static_cast<useconds_t>(1000 + kill_count * 997 % 20000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        leftovers = left_behind();
    }
    ASSERT_GE(leftovers.size(), 3u) << "no kill landed between a temporary's creation and its rename";
    for (std::string &name : leftovers) {
        // beside the target, named after it
        EXPECT_EQ(name.size(), std::string("files/eeprom.velmora-save-XXXXXX").size()) << name;
        EXPECT_EQ(name.rfind("files/eeprom.velmora-save-", 0), 0u) << name;
        name.erase(0, std::string("files/").size());
    }
    ASSERT_EQ(link_text(path), "../files/eeprom");

    // young, they may be saves in flight: they stay
    ASSERT_TRUE(save(path, "one"));
    EXPECT_EQ(names_in(dir.file("files")).size(), leftovers.size() + 1);
    // a minute on, the next save clears them
    for (const std::string &name : leftovers)
        age(dir.file("files/" + name), save_file_leftover_age + 5);
    ASSERT_TRUE(save(path, "two"));
    EXPECT_EQ(names_in(dir.file("files")), std::vector<std::string>{"eeprom"});
    EXPECT_EQ(read_file(path), "two");
    EXPECT_EQ(link_text(path), "../files/eeprom");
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
