// The program's folders, the saves folder, the log generations and the two board memories'
// files.
#include "host/common/saves.h"

#include "board/board.h"
#include "private_home.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the host's saves and log code on real files in temporary folders and compares both the
// files and the board's memory afterwards. A fixture test starts from a fresh board and a cleared
// host_saves, puts a file in place, loads it, alters the memory and saves. Both zeb_board and
// host_saves are global, so a test that skips the reset sees what the one before it left. Log
// tests put standard error on a file of their own and look where a line ends up. Code that might
// wait for good, or that needs a lowered limit it cannot raise again, runs in a child process.
bool exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

// The size is passed on explicitly, so zero bytes inside the block stay part of the string and it
// can be compared with a whole file.
std::string bytes_text(const uint8_t *data, size_t size)
{
    return std::string(reinterpret_cast<const char *>(data), size);
}

// A fresh board and the saves paths of the enhanced program in a temporary folder.
struct saves_fixture : testing::Test {
    // Must stay above folder, whose initialiser reads dir.path: members are initialised in the
    // order they are declared.
    temp_dir dir;
    std::string folder = dir.path + "/";
    void SetUp() override
    {
        // Tests count on what this leaves: EEPROM words of 0xFFFF and a backup RAM of zeros.
        zeb_init(nullptr);
        // Drops the script_runs flag and the saved copy of the block that an earlier test may have
        // set.
        host_saves = host_saves_record{};
        ASSERT_TRUE(host_saves_paths(velmora_program, folder.c_str()));
    }
    std::string eeprom_file() const { return folder + "velmora.eeprom"; }
    std::string backup_file() const { return folder + "velmora.bookkeeping"; }
    // The block is a window into the board's sound RAM, so a write through this pointer changes
    // the board itself, even from a const fixture.
    uint8_t *backup_ram() const { return zeb_board.sound_ram + backup_ram_offset; }
};

// A byte pattern of a given length, different at every offset.
std::string pattern(size_t size, uint8_t seed)
{
    // Steps of 7 wrap at 256 and, 7 being odd, repeat only after 256 bytes. Seed 3 gives 3, 10, 17
    // and so on, so a shifted or swapped byte shows.
    std::string s(size, 0);
    for (size_t i = 0; i < size; i++)
        s[i] = static_cast<char>(seed + i * 7);
    return s;
}

} // namespace

TEST(app_folder, the_folder_that_holds_a_bundle)
{
    struct case_ {
        const char *base;
        bool found;
        const char *folder;
    };
    const case_ cases[] = {
        {"/Applications/Games/Velmora.app/Contents/Resources/", true, "/Applications/Games/"},
        {"/V.app/Contents/Resources/", true, "/"},
        {"/usr/games/", false, ""},                           // under 24 characters
        {"/usr/local/games/velmora/Resources/", false, ""},  // no bundle
        {"Velmora.app/Contents/Resources/", false, ""},      // no "/" before the bundle's name
        {".app/Contents/Resources/", false, ""},
        {nullptr, false, ""},
    };
    for (const case_ &c : cases) {
        SCOPED_TRACE(c.base ? c.base : "(none)");
        // Filled beforehand, so the cases that find no bundle also prove that the buffer is
        // emptied and not just left alone.
        char folder[host_path_size] = "left over";
        EXPECT_EQ(app_folder(c.base, folder), c.found);
        EXPECT_STREQ(folder, c.folder);
    }
    // a base path a path buffer cannot hold is too long
    std::string long_base = "/" + std::string(host_path_size - 1 - 25, 'a') + ".app/Contents/Resources/";
    char folder[host_path_size];
    // One slash, host_path_size - 26 letters and the 24 characters of the ending make
    // host_path_size - 1, which with the closing zero fills a buffer exactly.
    ASSERT_EQ(long_base.size(), host_path_size - 1);
    EXPECT_TRUE(app_folder(long_base.c_str(), folder));
    // The extra slash goes in front, so the ending still matches and only the length, now without
    // room for the closing zero, can be the cause of the refusal.
    long_base.insert(0, "/");
    EXPECT_FALSE(app_folder(long_base.c_str(), folder));
}

TEST(saves_folder, portable_txt_keeps_the_saves_beside_the_program_or_its_bundle)
{
    temp_dir dir;
    const std::string program = dir.path + "/game/";
    const std::string bundle = dir.path + "/Games/Velmora.app/Contents/Resources/";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(bundle);
    // The returned path belongs to the caller: it is copied into a string first and then given
    // back with SDL_free.
    auto folder_of = [](const std::string &base) {
        char *saves = saves_folder_from(base.c_str());
        std::string s = saves ? saves : "(none)";
        SDL_free(saves);
        return s;
    };
    // without portable.txt: SDL's preference folder, inside this run's own home
    EXPECT_EQ(folder_of(program), private_preference_folder());
    EXPECT_EQ(folder_of(bundle), private_preference_folder());
    // Called directly because folder_of takes a std::string, which cannot be made from a null
    // pointer.
    char *none = saves_folder_from(nullptr);
    EXPECT_EQ(std::string(none), private_preference_folder());
    SDL_free(none);

    // An empty file is enough: its being there moves the saves, not what it says.
    ASSERT_TRUE(write_file(program + "portable.txt", ""));
    EXPECT_EQ(folder_of(program), program);
    // beside the bundle, not inside it
    ASSERT_TRUE(write_file(bundle + "portable.txt", ""));
    // The file inside the bundle's Resources folder changes nothing; the next step puts one beside
    // Velmora.app, and that one counts.
    EXPECT_EQ(folder_of(bundle), private_preference_folder());
    ASSERT_TRUE(write_file(dir.path + "/Games/portable.txt", ""));
    EXPECT_EQ(folder_of(bundle), dir.path + "/Games/");
}

TEST(host_saves_paths, the_programs_name_their_files)
{
    host_saves = host_saves_record{};
    EXPECT_TRUE(host_saves_paths(velmora_program, "/saves/"));
    EXPECT_STREQ(host_saves.eeprom_path, "/saves/velmora.eeprom");
    EXPECT_STREQ(host_saves.backup_ram_path, "/saves/velmora.bookkeeping");
    // With no folder the paths are bare names, relative to the current directory.
    EXPECT_TRUE(host_saves_paths(arcade_program, nullptr));
    EXPECT_STREQ(host_saves.eeprom_path, "tamzel.eeprom");
    EXPECT_STREQ(host_saves.backup_ram_path, "tamzel.bookkeeping");
    // a folder that leaves no room for the name writes no other file
    const std::string long_folder(host_path_size - 14, 'f');
    // "velmora.eeprom" has 14 characters, so folder and name together come to host_path_size and
    // the closing zero no longer fits.
    EXPECT_FALSE(host_saves_paths(velmora_program, long_folder.c_str()));
    // The call before left "tamzel.bookkeeping" here; the empty string shows that a failed call
    // clears the old path, so no save can reach the other program's file.
    EXPECT_STREQ(host_saves.backup_ram_path, "");
}

namespace {

// Runs the call with standard error on the file at into, then writes the line to standard
// error, and puts standard error back.
template <typename call> auto with_stderr_at(const std::string &into, const char *line, call &&c)
{
    // Text still in the stream's buffer has to leave before descriptor 2 changes, or it would land
    // in the file at into.
    fflush(stderr);
    // A second descriptor for the original standard error, the only way back to it after dup2 has
    // replaced descriptor 2.
    const int saved = dup(STDERR_FILENO);
    // Opened for appending, so several calls with the same file collect their lines there in
    // order.
    const int target = open(into.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(target, STDERR_FILENO);
    close(target);
    // The call may itself move standard error to a log. The line is written only afterwards, so
    // the file it turns up in tells where the call left standard error.
    const auto result = c();
    std::fputs(line, stderr);
    fflush(stderr);
    // Also closes whatever descriptor 2 referred to by now, be it the file at into or a log the
    // call opened.
    dup2(saved, STDERR_FILENO);
    close(saved);
    return result;
}

bool rotate_with_stderr_at(const std::string &into, const host_program &program, const std::string &folder,
                           time_t start, const char *line)
{
    return with_stderr_at(into, line, [&] { return host_log_rotate(program, folder.c_str(), start); });
}

// Goes by the machine's own time zone, so a banner in local time reads the same wherever the tests
// run.
time_t local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    // Years count from 1900 and months from 0: March 2024 is year 124, month 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime find out whether summer time applies; a fixed 0 could put a
    // summer date an hour off.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

} // namespace

TEST(host_log, three_generations_and_the_fourth_run_deletes_the_oldest)
{
    temp_dir dir;
    const std::string folder = dir.path + "/";
    const std::string elsewhere = dir.file("terminal.txt");
    const time_t start = local_time(2024, 3, 5, 6, 7, 8);
    // Four runs for three names: the first run's log moves to velmora.1.log, then to
    // velmora.2.log, and is gone after the fourth.
    for (int run = 1; run <= 4; run++) {
        const std::string line = "run " + std::to_string(run) + "\n";
        ASSERT_TRUE(rotate_with_stderr_at(elsewhere, velmora_program, folder, start, line.c_str()));
    }
    const std::string banner = "Velmora 1.4.3, 2024-03-05 06:07:08\n";
    EXPECT_EQ(read_file(folder + "velmora.log"), banner + "run 4\n");
    EXPECT_EQ(read_file(folder + "velmora.1.log"), banner + "run 3\n");
    EXPECT_EQ(read_file(folder + "velmora.2.log"), banner + "run 2\n");
    EXPECT_FALSE(exists(folder + "velmora.3.log"));
    // Stays empty because each rotation had already moved standard error to the new log when the
    // run's line was written.
    EXPECT_EQ(read_file(elsewhere), "");
}

TEST(host_log, the_arcade_program_has_its_own_files_and_banner)
{
    temp_dir dir;
    const std::string folder = dir.path + "/";
    // A bystander under the other program's name, which this rotation may neither rename nor write
    // to.
    ASSERT_TRUE(write_file(folder + "velmora.log", "the other program's\n"));
    ASSERT_TRUE(rotate_with_stderr_at(dir.file("terminal.txt"), arcade_program, folder,
                                      local_time(2025, 12, 31, 23, 59, 1), "a line\n"));
    EXPECT_EQ(read_file(folder + "tamzel.log"), "Velmora Arcade, 2025-12-31 23:59:01\na line\n");
    EXPECT_EQ(read_file(folder + "velmora.log"), "the other program's\n");
}

TEST(host_log, a_log_that_cannot_be_made_leaves_standard_error_where_it_was)
{
    temp_dir dir;
    const std::string elsewhere = dir.file("terminal.txt");
    // The folder does not exist, so no log can be opened: the result is false and the line still
    // reaches the file standard error was on.
    EXPECT_FALSE(rotate_with_stderr_at(elsewhere, velmora_program, dir.path + "/no such folder/", 0,
                                       "No code at 001234 (frame 5)\n"));
    EXPECT_EQ(read_file(elsewhere), "No code at 001234 (frame 5)\n");
}

TEST(host_log, opened_only_with_a_saves_folder_when_standard_error_is_no_terminal)
{
    temp_dir dir;
    const std::string elsewhere = dir.file("terminal.txt");
    // standard error is a file here, not a terminal: with no saves folder it stays there
    with_stderr_at(elsewhere, "first\n", [] {
        host_log_open(velmora_program, nullptr, 0);
        // with_stderr_at keeps the call's result in a variable, so the lambda has to return a
        // value.
        return 0;
    });
    EXPECT_EQ(read_file(elsewhere), "first\n");
    const std::string folder = dir.path + "/";
    with_stderr_at(elsewhere, "second\n", [&] {
        host_log_open(arcade_program, folder.c_str(), local_time(2024, 1, 2, 3, 4, 5));
        return 0;
    });
    // This file is opened for appending, so a second line left on it would follow "first";
    // unchanged text means the line went to the log.
    EXPECT_EQ(read_file(elsewhere), "first\n");
    EXPECT_EQ(read_file(folder + "tamzel.log"), "Velmora Arcade, 2024-01-02 03:04:05\nsecond\n");
}

TEST_F(saves_fixture, an_eeprom_file_gives_its_first_128_bytes_and_a_short_one_nothing)
{
    // One byte short of the 64 words. The load must refuse it whole, not fill the first 63 words.
    ASSERT_TRUE(write_file(eeprom_file(), pattern(127, 1)));
    load_eeprom();
    for (uint16_t w : zeb_board.eeprom)
        ASSERT_EQ(w, 0xFFFF);

    const std::string bytes = pattern(200, 3);
    ASSERT_TRUE(write_file(eeprom_file(), bytes));
    // Set by hand to show that a load clears it: words that just came from the file need no
    // saving.
    zeb_board.eeprom_state.changed = 1;
    load_eeprom();
    // each word little-endian, word 0 first
    for (uint32_t i = 0; i < zeb_eeprom_words; i++)
        ASSERT_EQ(zeb_board.eeprom[i], static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8)
            << i;
    EXPECT_EQ(zeb_board.eeprom_state.changed, 0);
}

TEST_F(saves_fixture, named_pipes_in_the_saves_files_places_hold_nothing_up)
{
    // In this style the child starts the test program afresh and runs this test up to the exit
    // check, with a folder and pipes of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // no program writes into them: a read that waited would wait for good
    for (const char *name : {"velmora.eeprom", "velmora.bookkeeping", "portable.txt"})
        ASSERT_EQ(mkfifo((folder + name).c_str(), 0644), 0);
    // If one of the calls waits on a pipe, the alarm's signal ends the child after 10 seconds.
    // That is not an exit with 0, so a hang fails the test instead of stopping the run.
    EXPECT_EXIT(
        {
            alarm(10);
            load_eeprom();
            load_backup_ram();
            // a pipe is no portable.txt: the saves go to the preference folder
            char *saves = saves_folder_from(folder.c_str());
            const bool elsewhere = saves == nullptr || folder != saves;
            SDL_free(saves);
            const bool untouched = zeb_board.eeprom[0] == 0xFFFF && backup_ram()[0] == 0;
            std::exit(untouched && elsewhere && !host_readable((folder + "portable.txt").c_str()) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(host_hint_mapping_file, sdl_is_given_a_regular_file_only_and_starts_with_a_pipe_there)
{
    temp_dir dir;
    const std::string folder = dir.path + "/";
    ASSERT_TRUE(write_file(folder + "layouts.txt", "# mine\n"));
    ASSERT_EQ(mkfifo((folder + "pipe").c_str(), 0644), 0);
    std::filesystem::create_directories(folder + "folder");
    // A relative link target is resolved from the link's own folder, so this leads to the
    // layouts.txt beside it.
    ASSERT_EQ(symlink("layouts.txt", (folder + "to_file").c_str()), 0);
    ASSERT_EQ(symlink("pipe", (folder + "to_pipe").c_str()), 0);
    struct hint_case {
        const char *name;
        bool hinted;
        bool said;  // "PATH: cannot be read; ..."
    };
    // Links count as what they lead to. A missing file is passed over without a word, while
    // something that exists but is no regular file is reported.
    const hint_case cases[] = {
        {"layouts.txt", true, false}, {"to_file", true, false},  {"missing", false, false},
        {"pipe", false, true},        {"to_pipe", false, true},  {"folder", false, true},
    };
    for (const hint_case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        // Hints belong to the whole process, so one case's path would otherwise still be set in
        // the next.
        SDL_ResetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE);
        testing::internal::CaptureStderr();
        EXPECT_EQ(host_hint_mapping_file(path.c_str()), c.hinted);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.said ? path + ": cannot be read; its game controller layouts are left out\n" : "");
        const char *hint = SDL_GetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE);
        // The hint is the path as it was given: for to_file the link's own path, not that of
        // layouts.txt.
        EXPECT_EQ(hint ? std::string(hint) : "(none)", c.hinted ? path : "(none)");
    }
    SDL_ResetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE);

    // SDL's gamepads start with no writer on the pipe: given the pipe, they waited for good
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the pipe became the hint, SDL_Init would wait on opening it until the alarm ended the
    // child.
    EXPECT_EXIT(
        {
            alarm(10);
            host_hint_mapping_file((folder + "pipe").c_str());
            const bool started = SDL_Init(SDL_INIT_GAMEPAD);
            SDL_Quit();
            std::exit(started ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(saves_fixture, an_eeprom_never_written_leaves_its_file_alone)
{
    save_eeprom();
    EXPECT_FALSE(exists(eeprom_file()));
    ASSERT_TRUE(write_file(eeprom_file(), pattern(200, 3)));
    load_eeprom();
    save_eeprom();
    // A save writes 128 bytes, so the full 200 show that loading and then saving without a change
    // does not touch the file.
    EXPECT_EQ(read_file(eeprom_file()), pattern(200, 3));
}

TEST_F(saves_fixture, a_changed_eeprom_is_saved_as_its_words_in_order)
{
    // The high byte is i and the low byte 0x80 + i, so word 5 is 0x0585. With 64 words the low
    // byte ends at 0xBF and never carries into the high one.
    for (uint32_t i = 0; i < zeb_eeprom_words; i++)
        zeb_board.eeprom[i] = static_cast<uint16_t>(0x0100 * i + 0x80 + i);
    // The words were written straight into the array, so the flag that makes a save due must be
    // set by hand.
    zeb_board.eeprom_state.changed = 1;
    save_eeprom();
    std::string expected;
    for (uint32_t i = 0; i < zeb_eeprom_words; i++) {
        expected += static_cast<char>(0x80 + i);
        expected += static_cast<char>(i);
    }
    EXPECT_EQ(read_file(eeprom_file()), expected);
    EXPECT_EQ(zeb_board.eeprom_state.changed, 0);
    // Nothing but the finished file may remain, so a temporary one has to be gone after the save.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"velmora.eeprom"});
}

TEST_F(saves_fixture, under_a_control_script_nothing_is_loaded_or_saved)
{
    ASSERT_TRUE(write_file(eeprom_file(), pattern(128, 9)));
    ASSERT_TRUE(write_file(backup_file(), pattern(250, 9)));
    host_saves.script_runs = true;
    load_eeprom();
    load_backup_ram();
    EXPECT_EQ(zeb_board.eeprom[0], 0xFFFF);
    EXPECT_EQ(backup_ram()[0], 0);

    // Makes both saves due, the EEPROM by its flag and the block by bytes that differ from the
    // saved copy, so only script_runs can hold them back.
    zeb_board.eeprom_state.changed = 1;
    zeb_board.eeprom[0] = 0x1234;
    std::memset(backup_ram(), 0x55, backup_ram_size);
    save_eeprom();
    save_backup_ram();
    EXPECT_EQ(read_file(eeprom_file()), pattern(128, 9));
    EXPECT_EQ(read_file(backup_file()), pattern(250, 9));
}

TEST_F(saves_fixture, the_bookkeeping_block_is_saved_only_when_its_bytes_differ)
{
    const std::string bytes = pattern(260, 5);
    ASSERT_TRUE(write_file(backup_file(), bytes));
    load_backup_ram();
    EXPECT_EQ(bytes_text(backup_ram(), backup_ram_size), bytes.substr(0, 250));
    // Loading also keeps this copy, which save_backup_ram compares with the block to decide
    // whether to write.
    EXPECT_EQ(bytes_text(host_saves.backup_ram_saved, backup_ram_size), bytes.substr(0, 250));
    // the bytes next to the block are not the file's
    EXPECT_EQ(zeb_board.sound_ram[backup_ram_offset + backup_ram_size], 0);

    // written and put back: no file is written (the file is gone, to show it)
    std::filesystem::remove(backup_file());
    backup_ram()[17] ^= 0xFF;
    backup_ram()[17] ^= 0xFF;
    save_backup_ram();
    EXPECT_FALSE(exists(backup_file()));

    // One bit in the last byte of the block: a comparison that stopped short of the end would miss
    // it.
    backup_ram()[249] ^= 0x01;
    save_backup_ram();
    EXPECT_EQ(read_file(backup_file()), bytes_text(backup_ram(), backup_ram_size));
    EXPECT_EQ(bytes_text(host_saves.backup_ram_saved, backup_ram_size), bytes_text(backup_ram(), backup_ram_size));
}

TEST_F(saves_fixture, a_short_bookkeeping_file_leaves_the_memory_as_it_was)
{
    ASSERT_TRUE(write_file(backup_file(), pattern(249, 5)));
    // Neither the fresh board's 0 nor the file's contents, so clearing the block would show as
    // well as copying part of it.
    std::memset(backup_ram(), 0x33, backup_ram_size);
    load_backup_ram();
    for (uint32_t i = 0; i < backup_ram_size; i++)
        ASSERT_EQ(backup_ram()[i], 0x33);
}

TEST_F(saves_fixture, a_save_that_cannot_be_made_keeps_the_old_file_and_stays_due)
{
    ASSERT_TRUE(write_file(eeprom_file(), pattern(128, 2)));
    ASSERT_TRUE(write_file(backup_file(), pattern(250, 2)));
    // Brings the saved copy level with the file, so that the flipped byte below is what makes the
    // save due.
    load_backup_ram();
    zeb_board.eeprom_state.changed = 1;
    backup_ram()[0] ^= 0xFF;
    // no file can be opened, not even the temporary one (a folder's permissions would not stop
    // a test run as root); only the saves run meanwhile, for the sanitizers' checks open pipes
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // Only the soft limit drops to 0. Keeping the hard one lets the process raise it again without
    // special rights.
    const rlimit none = {0, files.rlim_max};
    // Both results are checked only after the limit is restored: an assertion returning early
    // would leave the later tests unable to open files.
    const int limited = setrlimit(RLIMIT_NOFILE, &none);
    save_eeprom();
    save_backup_ram();
    const int restored = setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_EQ(limited, 0);
    ASSERT_EQ(restored, 0);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"velmora.bookkeeping", "velmora.eeprom"}));
    EXPECT_EQ(read_file(eeprom_file()), pattern(128, 2));
    EXPECT_EQ(read_file(backup_file()), pattern(250, 2));
    EXPECT_EQ(zeb_board.eeprom_state.changed, 1);
    // The copy still holds the old bytes, so the block still differs from it and the next save
    // tries again.
    EXPECT_EQ(bytes_text(host_saves.backup_ram_saved, backup_ram_size), pattern(250, 2));
}

namespace {

// In a child whose files may not grow past 100 bytes, each save stops part of the way: exits
// with 0 when both old files stayed whole and both saves are still due.
[[noreturn]] void save_with_files_cut_at_100_bytes(const saves_fixture &f)
{
    // The signal for passing the size limit would kill the child by default. Ignored, it lets the
    // write fail with an error that the save code has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {100, 100};
    // Both files are longer than the limit, 128 and 250 bytes, so each write gets started and
    // cannot be completed.
    setrlimit(RLIMIT_FSIZE, &limit);
    zeb_board.eeprom_state.changed = 1;
    zeb_board.eeprom[0] = 0x4321;
    f.backup_ram()[0] ^= 0xFF;
    save_eeprom();
    save_backup_ram();
    // Both pieces of state have to stay as they were along with the files: a cleared flag or a
    // renewed copy would lose the change for good.
    const bool kept = read_file(f.eeprom_file()) == pattern(128, 4) && read_file(f.backup_file()) == pattern(250, 4) &&
                      zeb_board.eeprom_state.changed == 1 &&
                      bytes_text(host_saves.backup_ram_saved, backup_ram_size) == pattern(250, 4) &&
                      names_in(f.folder) == std::vector<std::string>{"velmora.bookkeeping", "velmora.eeprom"};
    // _exit: the parent's temporary folders are not the child's to remove
    _exit(kept ? 0 : 1);
}

} // namespace

TEST_F(saves_fixture, a_save_cut_off_half_way_leaves_the_old_file_whole)
{
    ASSERT_TRUE(write_file(eeprom_file(), pattern(128, 4)));
    ASSERT_TRUE(write_file(backup_file(), pattern(250, 4)));
    load_backup_ram();
    // The size limit and the altered board exist only in the child and end with it.
    EXPECT_EXIT(save_with_files_cut_at_100_bytes(*this), testing::ExitedWithCode(0), "");
}
