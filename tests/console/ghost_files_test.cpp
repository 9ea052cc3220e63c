// Ghost files: what the parser takes and refuses, the ten slots read once from the saves
// folder, the choice of the ghost, the saves folder's limit, and the goal's save.
#include "ghost_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace lr = link_record_layout;

TEST(ghost_file_parse, takes_a_whole_head_and_1_to_18000_whole_frames)
{
    struct parse_case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    // The head is 16 bytes: four of magic, the frame count at 4, the best time at 8, the car at 12
    // and the entry at 13. Frames of 64 bytes follow. Here the magic's last letter is changed and
    // all else is kept.
    std::vector<uint8_t> other_magic = ghost_file_bytes(2, 100, 1, 2);
    other_magic[3] = 'H';
    std::vector<uint8_t> fifteen = ghost_file_bytes(0, 100, 1, 2);
    fifteen.resize(15);
    // The last two arguments are the frames really put in the file and the loose bytes after them.
    // "A frame short" names 3 frames but holds 2 and 63 bytes, one byte too few.
    const parse_case cases[] = {
        {"one frame", ghost_file_bytes(1, 100, 1, 2), true},
        {"18,000 frames", ghost_file_bytes(18000, 100, 1, 2), true},
        {"18,001 frames", ghost_file_bytes(18001, 100, 1, 2), false},
        {"count 0: an empty slot", ghost_file_bytes(0, 100, 1, 2), false},
        {"15 bytes", fifteen, false},
        {"a frame short", ghost_file_bytes(3, 100, 1, 2, 2, 63), false},
        {"a byte more than the frames, not looked at", ghost_file_bytes(3, 100, 1, 2, 3, 1), true},
        {"another magic", other_magic, false},
        {"a count whose frames would pass 4 GB", ghost_file_bytes(0xFFFFFFFF, 100, 1, 2, 2), false},
    };
    for (const parse_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts zeroed, so the checks below can tell that a refused file left no count and no
        // buffer in the slot.
        ghost_slot slot{};
        ASSERT_EQ(ghost_file_parse(c.bytes.data(), c.bytes.size(), &slot), c.taken);
        if (!c.taken) {
            EXPECT_EQ(slot.frame_count, 0u);
            EXPECT_EQ(slot.frame_buffer, nullptr);
            continue;
        }
        const uint32_t count = read32(c.bytes.data() + 4);
        EXPECT_EQ(slot.frame_count, count);
        EXPECT_EQ(slot.best_time, 100u);
        EXPECT_EQ(slot.car, 1);
        EXPECT_EQ(slot.entry, 2);
        EXPECT_EQ(std::memcmp(slot.frame_buffer, c.bytes.data() + 16, 64 * count), 0);
        // The parser hands over a buffer that the slot's holder has to free. Refused files leave
        // it null, so the loop can go on without freeing.
        std::free(slot.frame_buffer);
    }
}

TEST_F(ghosts, the_slots_are_read_once_and_the_lowest_of_equal_best_times_plays)
{
    put_ghost(9, ghost_file_bytes(4, 5000, 1, 1));
    put_ghost(7, ghost_file_bytes(4, 4000, 2, 2));
    // Slots 3 and 7 tie at 4000 and the lower one has to win. Slot 5 misses by one, and slot 9 is
    // there to show that the last slot is read too.
    put_ghost(3, ghost_file_bytes(4, 4000, 3, 3));
    put_ghost(5, ghost_file_bytes(4, 4001, 4, 4));
    console_ghost_start();
    EXPECT_EQ(ghost.slots_loaded, 1);
    EXPECT_EQ(ghost.playing, 3);
    for (uint32_t n = 0; n < 10; n++)
        EXPECT_EQ(ghost.slots[n].frame_count, n == 9 || n == 7 || n == 3 || n == 5 ? 4u : 0u) << n;
    EXPECT_TRUE(ghost_log_lines().empty());   // missing files are no fault

    // A faster file now in slot 0 is not read: the slots are read once a run.
    put_ghost(0, ghost_file_bytes(4, 10, 1, 1));
    // The second start chooses again among the slots held in memory, so the best time of 10 now on
    // the disk changes nothing.
    console_ghost_start();
    EXPECT_EQ(ghost.playing, 3);
    EXPECT_EQ(ghost.slots[0].frame_count, 0u);
}

TEST_F(ghosts, a_strictly_faster_later_slot_takes_the_place_of_an_earlier_one)
{
    put_ghost(2, ghost_file_bytes(4, 4000, 3, 3));
    put_ghost(8, ghost_file_bytes(4, 3999, 3, 3));
    console_ghost_start();
    EXPECT_EQ(ghost.playing, 8);
}

TEST_F(ghosts, a_refused_file_leaves_its_slot_empty_with_one_line_naming_it)
{
    std::vector<uint8_t> short_file = ghost_file_bytes(4, 4000, 3, 3);
    // Takes the last byte of the fourth frame, which is enough to have the whole file refused
    // rather than cut to three frames.
    short_file.pop_back();
    put_ghost(1, short_file);
    put_ghost(4, ghost_file_bytes(18001, 4000, 3, 3));
    console_ghost_start();
    EXPECT_EQ(ghost.playing, -1);
    EXPECT_EQ(ghost.slots[1].frame_count, 0u);
    EXPECT_EQ(ghost.slots[4].frame_count, 0u);
    // One line for each refused file, in the order of the slots, and none for the eight that are
    // missing.
    ASSERT_EQ(ghost_log_lines().size(), 2u);
    EXPECT_EQ(ghost_log_lines()[0],
              "The ghost file " + ghost_path(1) + " is not a ghost of 1-18000 whole frames: it is not played");
    EXPECT_NE(ghost_log_lines()[1].find(ghost_path(4)), std::string::npos);
}

TEST_F(ghosts, the_chosen_ghost_gives_race_copy_slot_2_its_car_and_entry_brought_into_range)
{
    put_ghost(6, ghost_file_bytes(4, 4000, 0x0D, 0x09));
    // The chosen car is not taken from the file. The value already in the copy stays, limited to
    // 8, while the model and the entry come from the file and keep their low three bits.
    write8(ghost_copy() + lr::chosen_car, 0x44);
    console_ghost_start();
    ASSERT_EQ(ghost.playing, 6);
    EXPECT_EQ(read8(ghost_copy() + lr::chosen_car), 8);     // kept, then held at most 8
    EXPECT_EQ(read8(ghost_copy() + lr::car_model), 5);      // 0x0D & 7
    EXPECT_EQ(read8(ghost_copy() + lr::entry_number), 1);   // 9 & 7
    EXPECT_EQ(ghost.playback_index, 0u);
    EXPECT_EQ(ghost.recorded, 0u);
    EXPECT_EQ(ghost.object_count, 0);
    // The start also makes the buffer for the new run, whether or not a ghost plays beside it.
    EXPECT_NE(ghost.recording, nullptr);
}

TEST_F(ghosts, a_refused_file_is_named_on_standard_error_the_programs_log_by_default)
{
    // as the programs leave it: the board's diagnostic hook empty, the console's route its own
    console_log_line = console_log_to_standard_error;
    zeb_board.log = nullptr;
    put_ghost(2, ghost_file_bytes(4, 4000, 3, 3, 3));
    // The file names 4 frames and holds 3. The capture begins just before the start, so that the
    // text compared is the start's alone.
    testing::internal::CaptureStderr();
    console_ghost_start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The ghost file " + ghost_path(2) + " is not a ghost of 1-18000 whole frames: it is not played\n");
    EXPECT_EQ(ghost.playing, -1);
}

TEST_F(ghosts, a_named_pipe_or_a_folder_in_a_ghost_files_place_is_refused_without_waiting)
{
    // In this style the child process runs the test again from its beginning, so it makes its own
    // pipe, folder and ghost before it reaches the part that may hang.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // no program ever writes into the pipe: opening it to read would wait for good
    ASSERT_EQ(mkfifo(ghost_path(1).c_str(), 0644), 0);
    std::filesystem::create_directories(ghost_path(3));
    // A good ghost behind the two bad places shows that reading goes on after them.
    put_ghost(5, ghost_file_bytes(4, 4000, 3, 3));
    // If the pipe were waited on, the alarm would kill the child after 10 seconds, and the test
    // would fail instead of hanging. The child prints its log lines because the parent can see
    // nothing but its exit code and standard error.
    EXPECT_EXIT(
        {
            alarm(10);
            console_ghost_start();
            const bool refused = ghost.slots[1].frame_count == 0 && ghost.slots[3].frame_count == 0 &&
                                 ghost.playing == 5 && ghost_log_lines().size() == 2;
            for (const std::string &line : ghost_log_lines())
                std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
            std::filesystem::remove_all(saves.path);  // _exit leaves the fixture's folder
            _exit(refused ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "The ghost file [^\n]*/ghost_1.bin is not a ghost of 1-18000 whole frames: it is not played\n"
        "The ghost file [^\n]*/ghost_3.bin is not a ghost");
}

TEST_F(ghosts, the_head_and_the_frames_its_count_names_are_read_and_what_follows_is_not)
{
    // as the parser takes a file: bytes after the last frame are no part of the ghost, however
    // many; the count's limit is kept on what is read
    const std::vector<uint8_t> longest = ghost_file_bytes(18000, 4000, 3, 3, 18000, 1);
    put_ghost(0, longest);
    // Two frames followed by 3 MiB of other bytes. The longest ghost is 16 + 18000 x 64 =
    // 1,152,016 bytes, so a limit on the file's size in place of its count would wrongly refuse
    // this one.
    put_ghost(1, ghost_file_bytes(2, 4001, 3, 3, 2, 3u << 20));
    // Its best time of 10 would win over the others, so slot 0 playing also shows that a refused
    // file has no part in the choice.
    put_ghost(2, ghost_file_bytes(18001, 10, 3, 3));
    console_ghost_start();
    ASSERT_EQ(ghost.slots[0].frame_count, 18000u);
    EXPECT_EQ(std::memcmp(ghost.slots[0].frame_buffer, longest.data() + 16, 18000u * 64u), 0);
    EXPECT_EQ(ghost.slots[1].frame_count, 2u);
    EXPECT_EQ(ghost.slots[2].frame_count, 0u);
    EXPECT_EQ(ghost.playing, 0);
    ASSERT_EQ(ghost_log_lines().size(), 1u);
    EXPECT_EQ(ghost_log_lines()[0],
              "The ghost file " + ghost_path(2) + " is not a ghost of 1-18000 whole frames: it is not played");
}

namespace {

// A folder of exactly `length` characters with its trailing "/" inside `top`, made on the disk;
// empty when this system's paths are shorter.
std::string folder_of_length(const std::string &top, size_t length)
{
    std::string folder = top;
    // Each round adds "/" and a name, and room is what is left after that "/" and the final one. A
    // name has at most 200 characters, below the usual limit of 255 for one. With room 201 it is
    // cut to 199, which leaves the next round one character; 200 would leave it none.
    while (folder.size() + 1 < length) {
        const size_t room = length - folder.size() - 2;
        size_t name = std::min<size_t>(200, room);
        if (name + 1 == room)
            name--;  // else the last one would be left no character
        folder += "/" + std::string(name, 'd');
    }
    folder += "/";
    // Taking an error code keeps a failure from throwing. The caller gets an empty string instead,
    // and skips the test.
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    return failed || folder.size() != length ? std::string() : folder;
}

}  // namespace

TEST_F(ghosts, every_saves_folder_taken_gets_its_ghosts_saved_and_a_longer_one_is_refused)
{
    // the longest name, "ghost_9.bin", and the save's temporary ending ".velmora-save-XXXXXX"
    // fit a path
    const size_t longest = path_buffer_size - 1 - std::strlen(".velmora-save-XXXXXX") - std::strlen("ghost_9.bin");
    // The longest is path_buffer_size less 32: 1 for the closing zero, 20 for the temporary ending
    // and 11 for the file name.
    for (const size_t length : {size_t{1020}, longest}) {
        SCOPED_TRACE(length);
        const std::string folder = folder_of_length(saves.path, length);
        if (folder.empty())
            GTEST_SKIP() << "this system's paths are shorter";
        // The slots are read once, so they have to be emptied before another folder is given;
        // otherwise the run just saved in the shorter folder would still be the time to beat.
        ghost_clear();
        console_ghost_folder(folder.c_str());
        EXPECT_EQ(ghost.folder_refused, 0);
        console_ghost_start();
        write8(screen + race_state_layout::clock_runs, 0xFF);
        step_race(0);
        // Goal 30 belongs to slot 9, as the slot is the goal less 21. The file holds the one frame
        // recorded: 16 + 64 bytes.
        reach_goal(30, 4000);
        EXPECT_EQ(read_file(folder + "ghost_9.bin").size(), 16u + 64u);
        EXPECT_TRUE(ghost_log_lines().empty());
    }

    // one more: refused with one line, nothing read or saved there
    const std::string folder = folder_of_length(saves.path + "/longer", longest + 1);
    if (folder.empty())
        GTEST_SKIP() << "this system's paths are shorter";
    // A good ghost is put into the refused folder, so that "nothing read" and "nothing saved" can
    // both be seen to fail if they do.
    ASSERT_TRUE(write_file(folder + "ghost_0.bin", ghost_file_bytes(4, 4000, 3, 3).data(), 16 + 4 * 64));
    ghost_clear();
    console_ghost_folder(folder.c_str());
    ASSERT_EQ(ghost_log_lines().size(), 1u);
    EXPECT_EQ(ghost_log_lines()[0], "The saves folder's name is longer than " + std::to_string(longest) +
                                        " characters: no ghost is read or saved");
    EXPECT_EQ(ghost.folder[0], 0);
    console_ghost_start();
    EXPECT_EQ(ghost.playing, -1);
    write8(screen + race_state_layout::clock_runs, 0xFF);
    step_race(0);
    // Goal 21 would save to slot 0, and 3000 beats the 4000 there. The file still having four
    // frames, with no second name beside it, shows that the folder was not written to.
    reach_goal(21, 3000);
    EXPECT_EQ(read_file(folder + "ghost_0.bin").size(), 16u + 4u * 64u);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"ghost_0.bin"});

    // null is the empty folder
    console_ghost_folder(nullptr);
    EXPECT_EQ(std::string(ghost.folder), "");
    EXPECT_EQ(ghost.folder_refused, 0);
    EXPECT_EQ(ghost_log_lines().size(), 1u);
}

// The frames a test run recorded: test frames first..first + count - 1 with the goal byte 0.
std::vector<uint8_t> recorded_frames(uint32_t count, uint8_t stage = 4)
{
    std::vector<uint8_t> b(ghost_frame_size * count);
    for (uint32_t f = 0; f < count; f++) {
        ghost_test_frame(b.data() + ghost_frame_size * f, f, stage);
        // A frame is a piece of the link record that begins at ghost_frame_offset, so a field's
        // place in the frame is its offset in the record less that.
        b[ghost_frame_size * f + lr::goal_mark - ghost_frame_offset] = 0;
    }
    return b;
}

TEST_F(ghosts, without_files_no_ghost_plays_and_the_run_is_recorded_from_the_clock_on_and_saved)
{
    console_ghost_start();
    EXPECT_EQ(ghost.playing, -1);
    step_race(100);   // the countdown: nothing is recorded
    EXPECT_EQ(ghost.recorded, 0u);
    write8(screen + race_state_layout::clock_runs, 0xFF);
    for (uint32_t f = 0; f < 3; f++)
        step_race(f);
    EXPECT_EQ(ghost.recorded, 3u);
    // Goal 24 gives slot 3. The time 61234 is 0xEF32, stored low byte first as 0x32, 0xEF. The car
    // goes into the file as it is, 0x0B; the cut to three bits is made when a ghost is played.
    reach_goal(24, 61234, 0x0B, 6);

    std::vector<uint8_t> expected = {'T', 'M', 'Z', 'G', 3, 0, 0, 0, 0x32, 0xEF, 0, 0, 0x0B, 6, 0, 0};
    const std::vector<uint8_t> frames = recorded_frames(3);
    expected.insert(expected.end(), frames.begin(), frames.end());
    EXPECT_EQ(saved(3), expected);
    EXPECT_EQ(ghost.recorded, 0u);
    // The slot in memory takes the new run along with the file, so a later race has to beat 61234
    // without the file being read again.
    EXPECT_EQ(ghost.slots[3].best_time, 61234u);

    // Once a race: the next step at the goal records and saves nothing.
    std::remove(ghost_path(3).c_str());
    // The file was removed just before, so a second save would show as a new one.
    console_ghost_frame();
    EXPECT_EQ(ghost.recorded, 0u);
    EXPECT_TRUE(saved(3).empty());
}

TEST_F(ghosts, a_run_is_saved_only_when_faster_than_the_stored_one_and_only_to_goals_21_to_30)
{
    struct goal_case {
        uint32_t stored;   // best time of the stored run, 0: no file
        uint32_t time;
        uint32_t goal;
        bool saved;
    };
    // An equal time is not faster and is not saved. The last case saves the largest time there is,
    // since an empty slot has nothing to beat.
    const goal_case cases[] = {
        {0, 70000, 21, true},     {0, 70000, 30, true},   {0, 70000, 20, false}, {0, 70000, 31, false},
        {5000, 4999, 25, true},   {5000, 5000, 25, false}, {5000, 5001, 25, false},
        {0, 0xFFFFFFFF, 22, true},
    };
    for (const goal_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.time << " " << c.goal);
        ghost_clear();
        console_ghost_folder((saves.path + "/").c_str());
        // For a goal outside 21 to 30 there is no slot, and 0 is used just to have a file to look
        // for; 20 - 21 would wrap round as an unsigned number.
        const uint32_t slot = c.goal >= 21 && c.goal <= 30 ? c.goal - 21 : 0;
        for (uint32_t n = 0; n < 10; n++)
            std::remove(ghost_path(n).c_str());
        if (c.stored != 0)
            put_ghost(slot, ghost_file_bytes(2, c.stored, 1, 1));
        console_ghost_start();
        write8(screen + race_state_layout::clock_runs, 0xFF);
        step_race(0);
        reach_goal(c.goal, c.time);
        const std::vector<uint8_t> file = saved(slot);
        if (c.saved) {
            // The stored run has two frames and the new one has one, so the size alone tells which
            // of them is in the file.
            ASSERT_EQ(file.size(), 16u + 64u);
            EXPECT_EQ(read32(file.data() + 8), c.time);
        } else {
            EXPECT_EQ(file.size(), c.stored != 0 ? 16u + 128u : 0u);
        }
        for (uint32_t n = 0; n < 10; n++)
            EXPECT_EQ(saved(n).size() != 0, n == slot && (c.saved || c.stored != 0)) << n;
    }
}

TEST_F(ghosts, a_race_of_18001_steps_keeps_its_first_18000)
{
    console_ghost_start();
    write8(screen + race_state_layout::clock_runs, 0xFF);
    // One step more than fits. It is the last that is dropped and not the first, which the
    // comparison of all frames from frame 0 on proves.
    for (uint32_t f = 0; f < 18001; f++)
        step_race(f);
    EXPECT_EQ(ghost.recorded, 18000u);
    reach_goal(21, 500000);
    const std::vector<uint8_t> file = saved(0);
    ASSERT_EQ(file.size(), 16u + 64u * 18000u);
    EXPECT_EQ(read32(file.data() + 4), 18000u);
    const std::vector<uint8_t> frames = recorded_frames(18000);
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), file.begin() + 16));
}

TEST_F(ghosts, a_save_that_cannot_be_made_is_named_in_the_log_and_keeps_the_run_in_memory)
{
    // A folder where the file would go: no file to replace.
    ASSERT_TRUE(write_file(ghost_path(0) + "/kept", "old"));
    console_ghost_start();
    write8(screen + race_state_layout::clock_runs, 0xFF);
    step_race(0);
    // The start has already refused the folder in the ghost file's place, so the capture waits
    // until now and holds just the message of the save.
    testing::internal::CaptureStderr();
    reach_goal(21, 4000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ghost_path(0) + " cannot be written: it is not a file\n");
    // The run counts as the slot's ghost even though it never reached the disk.
    EXPECT_EQ(ghost.slots[0].frame_count, 1u);
    EXPECT_EQ(read_file(ghost_path(0) + "/kept"), "old");
    EXPECT_EQ(names_in(saves.path), std::vector<std::string>{"ghost_0.bin"});
}

TEST_F(ghosts, a_faster_run_whose_file_cannot_be_written_leaves_the_old_file_whole)
{
    const std::vector<uint8_t> old = ghost_file_bytes(5, 9000, 1, 1);
    put_ghost(0, old);
    console_ghost_start();
    write8(screen + race_state_layout::clock_runs, 0xFF);
    step_race(0);
    // the temporary file cannot be made: no file opens while the goal saves (a folder's
    // permissions would not stop a test run as root)
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // Just the soft limit goes to 0. The hard one is kept, because without it the old limit could
    // not be set again afterwards.
    const rlimit none = {0, files.rlim_max};
    const int limited = setrlimit(RLIMIT_NOFILE, &none);
    reach_goal(21, 8000);
    const int restored = setrlimit(RLIMIT_NOFILE, &files);
    // Checked after the limit is back: an ASSERT leaves the test at once, and doing so earlier
    // would leave the tests that follow unable to open files.
    ASSERT_EQ(limited, 0);
    ASSERT_EQ(restored, 0);
    EXPECT_EQ(saved(0), old);
    EXPECT_EQ(ghost.slots[0].best_time, 8000u);   // the run stays in memory
    EXPECT_EQ(ghost.slots[0].frame_count, 1u);
}

TEST_F(ghosts, a_faster_run_replaces_the_old_file_whole)
{
    put_ghost(0, ghost_file_bytes(5, 9000, 1, 1));
    console_ghost_start();
    write8(screen + race_state_layout::clock_runs, 0xFF);
    step_race(0);
    step_race(1);
    reach_goal(21, 8000, 2, 7);
    const std::vector<uint8_t> file = saved(0);
    // Two frames take the place of five, so the file has to become shorter; the exact size shows
    // that nothing of the old run is left behind the new one.
    ASSERT_EQ(file.size(), 16u + 128u);
    EXPECT_EQ(read32(file.data() + 4), 2u);
    EXPECT_EQ(read32(file.data() + 8), 8000u);
    EXPECT_EQ(file[12], 2);
    EXPECT_EQ(file[13], 7);
}
}  // namespace
