// What a run under a control script does with a saves folder that holds both files: the
// settings and the bindings are read (with the log's messages), and neither file changes.
#include "host/controls.h"
#include "host/settings.h"

#include "host/common/saves.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

TEST(saves_folder_run, a_control_script_run_reads_both_files_and_changes_neither)
{
    temp_dir dir;
    const std::string settings = "wide=1\npixels=crt\nfps=1\nwindow_scale=9x\n";
    const std::string controls = "version = 1\n[player 1]\ngas = W | a\n";
    ASSERT_TRUE(write_file(dir.file("velmora.ini"), settings));
    ASSERT_TRUE(write_file(dir.file("controls.ini"), controls));
    console_window_settings = window_settings{};
    host_settings = settings_state{};
    host_saves.script_runs = true;

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(settings_set_path((dir.path + "/").c_str()));
    load_window_settings();
    settings_launcher_mode("bigpicture");
    controls_open(dir.file("controls.ini").c_str());
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(console_window_settings.wide, 1);
    EXPECT_EQ(console_window_settings.pixels, 3);
    EXPECT_EQ(console_window_settings.fps, 1);
    EXPECT_EQ(console_window_settings.window_scale, 2);
    EXPECT_EQ(log, dir.file("velmora.ini") + ":4: window_scale takes a whole number; it stays 2\n");
    EXPECT_EQ(control_bindings[0][control_gas].button[1], 27) << "upgraded for the run";

    // the run changes a setting and a binding; the exit saves
    console_window_settings.volume = 9;
    host_settings.settings_unsaved = true;
    controls_bind_key(0, control_gas, SDL_SCANCODE_Z);
    save_window_settings();
    EXPECT_EQ(read_file(dir.file("velmora.ini")), settings);
    EXPECT_EQ(read_file(dir.file("controls.ini")), controls);
    host_saves.script_runs = false;
    host_controls.path[0] = '\0';
}
