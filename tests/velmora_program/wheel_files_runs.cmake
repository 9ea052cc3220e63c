# velmora's wheel files in whole runs (RUNNER: velmora_runner or velmora_game_runner): a
# wheel_devices.txt with the wheel, a gas pedal line the reader refuses (axis 40) and a brake
# pedal, and a gamecontrollerdb.txt with another pad's layout, which SDL reads at start-up.
# Two runs of one control script give byte-identical hash files, each run's log says which
# line was refused, and neither file is written: only the wheel's set-up writes them.
include(${CMAKE_CURRENT_LIST_DIR}/saves_files_runs.cmake)

set(pedals 030000006d0400002dc2000011010000)
string(CONCAT devices_text "# OPTIONS > STEERING > SET UP WHEEL: the wheel's controls on other devices (pedals, a shifter), a line\n"
    "# a control: the device's GUID, then a pedal's axis, half (0 the whole axis) and inversion, or a button.\n"
    "wheel 030000006d0400001dc2000011010000\ngas ${pedals} a40 0 0\nbrake ${pedals} a2 0 1\n")
set(refused "${saves}/wheel_devices.txt:4: axis a40 is outside 0-15\n")
string(CONCAT layouts_text "# this machine's pads\n"
    "030000005e0400008e02000014010000,Hand Pad,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,platform:Linux,\n")
put_old(${saves}/wheel_devices.txt "${devices_text}")
put_old(${saves}/gamecontrollerdb.txt "${layouts_text}")

file(WRITE ${WORK}/inputs.script
    "2 press start1\n5 wheel 1 40\n+2 gas 1 200\n+1 brake 1 17\n10 poke 20E022 5\n14 press shift_up1 6\n30 end\n")
foreach(name a b)
    run_script(${name} ${WORK}/inputs.script "${refused}")
endforeach()
expect_same_runs(a b 31)
expect_kept(${saves}/wheel_devices.txt "${devices_text}" "runs under a control script")
expect_kept(${saves}/gamecontrollerdb.txt "${layouts_text}" "runs under a control script")
