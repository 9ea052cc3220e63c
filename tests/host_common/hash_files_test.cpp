// The three hash files: opened in order with the first that fails named, a line that is not
// written whole ending the run, and a close that fails reported once.
#include "host/common/command_line.h"

#include "message_box_record.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct hash_files_fixture : testing::Test {
    temp_dir dir;
    host_hash_file hashes{}, video_hashes{}, sound_hashes{};
    const host_hash_set files = {&hashes, &video_hashes, &sound_hashes};
    std::string good = dir.file("h.txt"), missing = dir.file("no/such/folder/v.txt");
    message_box_record boxes;

    void TearDown() override { host_hash_discard(files); }
};

} // namespace

TEST_F(hash_files_fixture, each_named_file_is_opened_emptied_and_the_first_that_fails_is_named)
{
    ASSERT_TRUE(write_file(good, "old lines\n"));
    const std::string second_missing = dir.file("no/s.txt");
    host_options options{};
    options.hashes = good.c_str();
    options.video_hashes = missing.c_str();
    options.sound_hashes = second_missing.c_str();
    const host_hash_file *failed = host_hash_open(options, files);
    ASSERT_EQ(failed, &video_hashes);
    EXPECT_STREQ(failed->path, missing.c_str());
    EXPECT_NE(hashes.file, nullptr);
    EXPECT_EQ(sound_hashes.file, nullptr);  // not tried after the first failure
    host_hash_discard(files);
    EXPECT_EQ(hashes.file, nullptr);
    EXPECT_EQ(read_file(good), "");

    // none named: nothing opened, nothing failed
    EXPECT_EQ(host_hash_open(host_options{}, files), nullptr);
    for (host_hash_file *h : files) {
        EXPECT_EQ(h->file, nullptr);
        EXPECT_EQ(h->path, nullptr);
    }
}

TEST_F(hash_files_fixture, a_line_not_written_whole_ends_the_run_with_status_1)
{
    // a child that forks would run the process's static destructors at its exit, and remove
    // the folders other tests keep for the whole run
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(write_file(good, "read only\n"));
    // a file open for reading takes no line
    host_hash_file reading = {std::fopen(good.c_str(), "rb"), good.c_str()};
    ASSERT_NE(reading.file, nullptr);
    EXPECT_EXIT(host_hash_write(velmora_program, reading, "0 0123456789abcdef\n", 19), testing::ExitedWithCode(1),
                "A hash file cannot be written.\n.*h.txt");
    host_hash_file writing = {std::fopen(dir.file("w.txt").c_str(), "wb"), "w.txt"};
    ASSERT_NE(writing.file, nullptr);
    // a line that did not format
    EXPECT_EXIT(host_hash_write(arcade_program, writing, "", -1), testing::ExitedWithCode(1),
                "A hash file cannot be written.\nw.txt");
    host_hash_write(arcade_program, writing, "0 0123456789abcdef\n", 19);
    std::fclose(writing.file);
    std::fclose(reading.file);
    EXPECT_EQ(read_file(dir.file("w.txt")), "0 0123456789abcdef\n");
}

TEST_F(hash_files_fixture, lines_lost_at_the_close_or_a_flush_before_it_are_reported_once_for_all)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to fill";
    for (bool flushed_before : {false, true}) {
        SCOPED_TRACE(flushed_before ? "flushed before the close" : "flushed by the close");
        boxes.shown.clear();
        testing::internal::CaptureStderr();
        hashes = {std::fopen(good.c_str(), "wb"), good.c_str()};
        video_hashes = {std::fopen("/dev/full", "wb"), "/dev/full"};
        sound_hashes = {std::fopen("/dev/full", "wb"), "/dev/full (sound)"};
        for (host_hash_file *h : files) {
            ASSERT_NE(h->file, nullptr);
            // the line waits in the file's buffer and finds the device full when flushed
            EXPECT_GE(std::fputs("0 0123456789abcdef\n", h->file), 0) << h->path;
            if (flushed_before)
                std::fflush(h->file);
        }
        EXPECT_FALSE(host_hash_close(velmora_program, files));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "A hash file cannot be written.\n/dev/full\n");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, "Velmora");
        for (host_hash_file *h : files)
            EXPECT_EQ(h->file, nullptr);
        EXPECT_EQ(read_file(good), "0 0123456789abcdef\n");
    }
    hashes = {std::fopen(good.c_str(), "wb"), good.c_str()};
    EXPECT_TRUE(host_hash_close(velmora_program, files));
}
