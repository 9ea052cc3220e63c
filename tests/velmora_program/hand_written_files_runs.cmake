# velmora's settings file and controls file as a player writes them by hand in a Windows
# editor, in whole runs (RUNNER: velmora_game_runner): a byte-order mark, carriage returns
# (twice on the name's line, as a file converted twice has them), notes after the values, a
# setting's name mistyped, a key's name and a button's SDL does not know, a control that is
# none, a line cut short, a "[player 3]" section and a "[ Player 2 ]" one. Two runs of one
# control script give byte-identical hash files; each run's log names each refused line once
# and nothing else of the two files; the settings and the bindings the run ended with are the
# rest of the files' lines (a version-1 reading would have added the triggers); neither file
# is written.
include(${CMAKE_CURRENT_LIST_DIR}/saves_files_runs.cmake)

string(ASCII 239 187 191 mark)
string(CONCAT settings_text "${mark}wide = 1 ; 16:9, as my screen\r\n"
    "pixels=crt\t# scan lines\r\n"
    "two_players=vertical ; screen 1 on top\r\n"
    "volume = 7   # loud\r\n"
    "fps=1\r\n"
    "window_scale=3x\r\n"
    "sensitivity = 12 ; the most\r\n"
    "name = Ana\r\r\n"
    "volum = 8 ; a slip of the keys\r\n")
string(CONCAT controls_text "${mark}version = 2 ; as OPTIONS writes it\r\n"
    "; my keys\r\n"
    "\r\n"
    "[player 1]\r\n"
    "gas = W | a\r\n"
    "brake = S, Nokey | b\r\n"
    "nitro = N\r\n"
    "song_next\r\n"
    "[player 3]\r\n"
    "gas = Z | x\r\n"
    "[ Player 2 ]\r\n"
    "gas = T | y\r\n"
    "music = G | nobutton\r\n")
set(refused
    "${saves}/velmora.ini:6: window_scale takes a whole number; it stays 2"
    "${saves}/velmora.ini:7: sensitivity 12 is out of range; it stays 5"
    "${saves}/velmora.ini:9: \"volum\" names no setting; the line is left out"
    "${saves}/controls.ini:6: brake: \"Nokey\" names no key; it binds nothing"
    "${saves}/controls.ini:7: \"nitro\" names no control; the line is left out"
    "${saves}/controls.ini:8: the line has no \"=\"; it is left out"
    "${saves}/controls.ini:9: a section is \"[player 1]\" or \"[player 2]\"; the lines up to the next one are left out"
    "${saves}/controls.ini:13: music: \"nobutton\" names no button, trigger or stick way; it binds nothing")
string(CONCAT taken "window_scale=2\nfull_screen=0\npixels=crt\nwide=1\nvsync=1\ntwo_players=vertical\n"
    "volume=7\nmusic_volume=5\neffects_volume=5\nvoice_volume=5\nname=Ana\nfps=1\n"
    "dead_zone=10\nsensitivity=5\nwheel_rotation=270\nsteering_speed=5\ncentring=50\n"
    "vibration=50\ntyre_slip=20\nphone_vibration=1\nboth_radios=0\nall_songs=0\n"
    "; The console's controls, a section a player: a control a line, its keys (SDL's names), then after |\n"
    "; its game controller buttons, triggers and sticks' ways (leftstickup, leftstickdown, rightstickup,\n"
    "; rightstickdown, rightstickleft, rightstickright: a trigger or a stick's way presses the gas and the\n"
    "; brake as far as it goes). OPTIONS > CONTROLS writes this file; it can be changed by hand too, and\n"
    "; there a control can have 2 keys and 3 buttons.\n"
    "version = 2\n\n[player 1]\n"
    "steer_left = Left | dpleft\nsteer_right = Right | dpright\ngas = W | a\nbrake = S | b\n"
    "shift_up = Q | rightshoulder\nshift_down = A | leftshoulder\nmusic = Space | y\nsong_back = [ | dpdown\n"
    "song_next = ] | dpup\nstart = Return, 1 | start\n"
    "\n[player 2]\n"
    "steer_left = J | dpleft\nsteer_right = L | dpright\ngas = T | y\nbrake = K | lefttrigger, b\n"
    "shift_up = O | rightshoulder\nshift_down = U | leftshoulder\nmusic = G |\nsong_back = N | dpdown\n"
    "song_next = M | dpup\nstart = 2 | start\n")
put_old(${saves}/velmora.ini "${settings_text}")
put_old(${saves}/controls.ini "${controls_text}")

file(WRITE ${WORK}/inputs.script
    "2 press start1\n5 wheel 1 40\n+2 gas 1 200\n10 poke 20E022 5\n14 press shift_up1 6\n30 end\n")
foreach(name a b)
    run_command(0 ${RUNNER} --script ${WORK}/inputs.script --fast --hashes ${WORK}/${name}.txt
        --video-hashes ${WORK}/${name}_video.txt --sound-hashes ${WORK}/${name}_sound.txt
        --settings-out ${WORK}/${name}_taken.txt)
    # every line the log gives of the two files, in order: the refused ones, each once
    string(REGEX MATCHALL "[^\n]*/(velmora|controls)\\.ini:[0-9]+: [^\n]*" said "${run_log}")
    if(NOT said STREQUAL refused)
        message(FATAL_ERROR "run ${name}'s log does not name each refused line once, and only those:\n${run_log}")
    endif()
    file(READ ${WORK}/${name}_taken.txt got)
    if(NOT got STREQUAL taken)
        message(FATAL_ERROR "run ${name} took from the files:\n${got}")
    endif()
endforeach()
expect_same_runs(a b 31)
expect_kept(${saves}/velmora.ini "${settings_text}" "runs under a control script")
expect_kept(${saves}/controls.ini "${controls_text}" "runs under a control script")
