# velmora's settings file and controls file in whole runs (RUNNER: velmora_runner or
# velmora_game_runner): a velmora.ini asking for wide screen (wide=1), crt pixels and the fps
# counter, with a line the reader refuses, and a controls.ini of version 1, which the program
# upgrades as it reads it. Two runs of one control script give byte-identical hash files,
# each run's log says which line was refused, neither file is written under a control script
# (no upgrade, no settings), and a run with wide=0 draws other pictures: the settings reach
# the screens under a script too.
include(${CMAKE_CURRENT_LIST_DIR}/saves_files_runs.cmake)

set(settings_text "wide=1\npixels=crt\nfps=1\nwindow_scale=3x\n")
set(refused "${saves}/velmora.ini:4: window_scale takes a whole number; it stays 2\n")
string(CONCAT controls_text "; bound by hand, before the triggers\nversion = 1\n\n[player 1]\ngas = Up | a\n"
    "brake = Down | b, x, y\n\n[player 2]\ngas = W | a\n")
put_old(${saves}/velmora.ini "${settings_text}")
put_old(${saves}/controls.ini "${controls_text}")

file(WRITE ${WORK}/inputs.script
    "2 press start1\n5 wheel 1 40\n+2 gas 1 200\n10 poke 20E022 5\n14 press shift_up1 6\n30 end\n")
foreach(name a b)
    run_script(${name} ${WORK}/inputs.script "${refused}")
endforeach()
expect_same_runs(a b 31)
expect_kept(${saves}/velmora.ini "${settings_text}" "runs under a control script")
expect_kept(${saves}/controls.ini "${controls_text}" "runs under a control script")

# the same with wide=0: other pictures, from the first frame the console draws on
set(narrow_text "wide=0\npixels=crt\nfps=1\nwindow_scale=3x\n")
put_old(${saves}/velmora.ini "${narrow_text}")
run_script(narrow ${WORK}/inputs.script "${refused}")
file(READ ${WORK}/a_video.txt wide_pictures)
file(READ ${WORK}/narrow_video.txt narrow_pictures)
if(wide_pictures STREQUAL narrow_pictures)
    message(FATAL_ERROR "wide=1 and wide=0 gave the same pictures: the wide screen was not drawn")
endif()
expect_kept(${saves}/velmora.ini "${narrow_text}" "a run under a control script")
expect_kept(${saves}/controls.ini "${controls_text}" "a run under a control script")
