# velmora's controls hook under a control script, in a whole run on the stand-in game, with a
# velmora.ini asking for crt pixels and the fps counter: a script of presses, wheels, gas and
# a poke run twice gives byte-identical hash files, and each input reaches the game: a run
# without it hashes the same state up to the line where the stand-in echoes it and differs
# from there.
#
# When an input shows: the script's inputs of board frame N are on the ports and converters
# from that frame's vertical blank; the stand-in's two tasks take turns a frame each (its
# vertical-blank handler swaps them), player 1's seat echoing on the odd state lines and
# player 2's on the even ones. So an input of frame N first shows on the first line after N of
# its seat's turn, and a press released at frame R is gone from the first such line after R;
# a wheel or gas position stays to the end. A poke lands in the world variable itself, on
# line N.
include(${CMAKE_CURRENT_LIST_DIR}/saves_files_runs.cmake)

set(settings_text "pixels=crt\nfps=1\n")
put_old(${saves}/velmora.ini "${settings_text}")

# each input: its line; the first and the last state line it shows on (a press of 4 frames
# at 2 is released at 6; of 6 frames at 14, at 20)
set(inputs
    "2 press start1|3|6"
    "5 wheel 1 40|7|30"
    "7 gas 1 200|9|30"
    "10 poke 20E022 5|10|30"
    "14 press shift_up1 6|15|20"
    "18 wheel 2 200|20|30"
    "20 gas 2 90|22|30"
    "22 press start2|24|27")
set(script_lines "")
foreach(input ${inputs})
    string(REPLACE "|" ";" fields "${input}")
    list(GET fields 0 line)
    list(APPEND script_lines "${line}")
endforeach()
string(JOIN "\n" script_text ${script_lines})
file(WRITE ${WORK}/inputs.script "${script_text}\n30 end\n")
foreach(name a b)
    run_script(${name} ${WORK}/inputs.script "")
endforeach()
expect_same_runs(a b 31)

list(LENGTH inputs count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    list(GET inputs ${i} input)
    string(REPLACE "|" ";" fields "${input}")
    list(GET fields 0 line)
    list(GET fields 1 first_expected)
    list(GET fields 2 last_expected)
    set(others ${script_lines})
    list(REMOVE_AT others ${i})
    string(JOIN "\n" others_text ${others})
    file(WRITE ${WORK}/without_${i}.script "${others_text}\n30 end\n")
    run_script(without_${i} ${WORK}/without_${i}.script "")
    first_difference(first ${WORK}/a.txt ${WORK}/without_${i}.txt)
    last_difference(final ${WORK}/a.txt ${WORK}/without_${i}.txt)
    if(NOT first EQUAL first_expected OR NOT final EQUAL last_expected)
        message(FATAL_ERROR "'${line}' shows on state lines ${first} to ${final}, not ${first_expected} to ${last_expected}")
    endif()
endforeach()

# the stand-in paints each screen's background from its seat's first port: shift_up1 (port 0's
# low bits) shows in the pictures over the frames its echo does
first_difference(first ${WORK}/a_video.txt ${WORK}/without_4_video.txt)
last_difference(final ${WORK}/a_video.txt ${WORK}/without_4_video.txt)
if(NOT first EQUAL 15 OR NOT final EQUAL 20)
    message(FATAL_ERROR "shift_up1 shows in the pictures of lines ${first} to ${final}, not 15 to 20")
endif()
expect_kept(${saves}/velmora.ini "${settings_text}" "runs under a control script")
