# velmora_game_runner without a control script, so that the host reads the keys (the runner's
# --keys puts them into SDL's queue, at the controls hook of a board frame, "FRAME", and at the
# passes of the pause menu, which holds the board at one frame, "FRAME+PASS"): Return into seat
# 1's ARCADE race, Escape pauses it, Down and Up move the pause menu's chosen line, Return takes
# it.
# - A run that moves down to QUIT GAME and back up to CONTINUE and continues: the same run, hash
#   for hash (state, pictures, sound), as one with no pause, so the paused passes made no game
#   frame and changed nothing; the pause held for the passes the keys say; the pause's words
#   made anew at each move, alike where the chosen line is the same, as the keys move it.
# - A run that moves down twice and takes QUIT GAME: the same run as the one with no pause up
#   to the paused frame; screen 1 then leaves the race for the title at its next step.
# Each twice, byte-identical (once with ONCE, the state hashes alone).
include(${CMAKE_CURRENT_LIST_DIR}/game_runs.cmake)

# At the car select, Return chooses the car and the transmission: seat 1's race runs from about
# frame 789.
set(to_race "${to_car_select}")
string(APPEND to_race [[
600 down Return
606 up Return
660 down Return
666 up Return
]])
set(end_frame 960)
set(paused 880)
math(EXPR after "${paused} + 1")

# pause_keys(<out> <moves> <accept pass>): Escape down at the paused frame (pausing at its end)
# and up at the hold's first pass; each move ("PASS:Down" or "PASS:Up") a press at PASS and its
# release two passes on; Return at the accept pass, let go at the next frame.
function(pause_keys out moves accept)
    set(keys "${paused} down Escape\n${paused}+1 up Escape\n")
    foreach(move IN LISTS moves)
        string(REPLACE ":" ";" move "${move}")
        list(GET move 0 pass)
        list(GET move 1 key)
        math(EXPR release "${pass} + 2")
        string(APPEND keys "${paused}+${pass} down ${key}\n${paused}+${release} up ${key}\n")
    endforeach()
    string(APPEND keys "${paused}+${accept} down Return\n${after} up Return\n")
    set(${out} "${keys}" PARENT_SCOPE)
endfunction()

set(continue_moves 3:Down 7:Down 11:Up 15:Up)
set(continue_accept 19)
set(quit_moves 3:Down 7:Down)
set(quit_accept 11)
pause_keys(continue_keys "${continue_moves}" ${continue_accept})
pause_keys(quit_keys "${quit_moves}" ${quit_accept})
file(WRITE ${WORK}/none.keys "${to_race}${end_frame} quit\n")
file(WRITE ${WORK}/continue.keys "${to_race}${continue_keys}${end_frame} quit\n")
file(WRITE ${WORK}/quit.keys "${to_race}${quit_keys}${end_frame} quit\n")

# held_lines(<out> <trace> <what>): the trace's lines of the holds at the paused frame that say
# what ("held", "live", "words [0-9a-f]+"), each as "PASS WHAT".
function(held_lines out trace what)
    file(STRINGS ${trace} lines REGEX "^${paused}\\+[0-9]+ ${what}$")
    set(found "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^${paused}\\+" "" line "${line}")
        list(APPEND found "${line}")
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# expect_pause(<run> <moves> <accept pass>): the run's trace holds the game from the paused
# frame's end until the accept pass; its words are made as the pause begins (CONTINUE chosen)
# and at each move's pass, each set of words the same as another exactly when the chosen lines
# are, the line after a move worked out here as the menu's rule has it (three lines, from the
# last down to the first and back); the words of each line, as "LINE=HASH" in <run>_words.
function(expect_pause run moves accept)
    set(trace ${WORK}/${run}_trace.txt)
    held_lines(held ${trace} held)
    held_lines(live ${trace} live)
    if(NOT held STREQUAL "0 held" OR NOT live STREQUAL "${accept} live")
        message(FATAL_ERROR "${run}: the pause held '${held}' and let go '${live}', not from pass 0 to ${accept}")
    endif()
    set(passes 0)
    set(items 0)
    set(item 0)
    foreach(move IN LISTS moves)
        string(REPLACE ":" ";" move "${move}")
        list(GET move 0 pass)
        list(GET move 1 key)
        if(key STREQUAL "Down")
            math(EXPR item "(${item} + 1) % 3")
        else()
            math(EXPR item "(${item} + 2) % 3")
        endif()
        list(APPEND passes ${pass})
        list(APPEND items ${item})
    endforeach()
    held_lines(words ${trace} "words [0-9a-f]+")
    list(LENGTH words count)
    list(LENGTH passes wanted)
    if(NOT count EQUAL wanted)
        message(FATAL_ERROR "${run}: ${count} sets of words in the pause, not ${wanted}: ${words}")
    endif()
    set(by_line "")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        list(GET words ${i} w)
        list(GET passes ${i} pass)
        list(GET items ${i} item)
        string(REGEX REPLACE " words .*" "" at "${w}")
        string(REGEX REPLACE ".* words " "" hash "${w}")
        if(NOT at EQUAL pass)
            message(FATAL_ERROR "${run}: words made at pass ${at}, not at the move's pass ${pass}")
        endif()
        foreach(j RANGE ${last})
            list(GET words ${j} other)
            list(GET items ${j} other_item)
            string(REGEX REPLACE ".* words " "" other "${other}")
            if((hash STREQUAL other) AND NOT (item EQUAL other_item))
                message(FATAL_ERROR "${run}: lines ${item} and ${other_item} chosen show the same words")
            endif()
            if(NOT (hash STREQUAL other) AND (item EQUAL other_item))
                message(FATAL_ERROR "${run}: line ${item} chosen shows two sets of words")
            endif()
        endforeach()
        list(APPEND by_line "${item}=${hash}")
    endforeach()
    list(REMOVE_DUPLICATES by_line)
    set(${run}_words "${by_line}" PARENT_SCOPE)
endfunction()

key_run(none ${WORK}/none.keys ${end_frame})
expect_trace(race ${WORK}/none_trace.txt "screen 1 mode 6 step 0 play 5" "seat 1's race")
expect_before(${race} ${paused} "the race and the pause")
file(STRINGS ${WORK}/none.txt none_lines)

foreach(run IN LISTS twice_runs)
    key_run(continue_${run} ${WORK}/continue.keys ${end_frame})
    key_run(quit_${run} ${WORK}/quit.keys ${end_frame})
endforeach()
if(NOT ONCE)
    same_run_files(continue_a continue_b "two runs that pause and continue")
    same_run_files(quit_a quit_b "two runs that quit from the pause")
endif()

# continue: no game frame in the pause, the run the same as the one without
expect_pause(continue_a "${continue_moves}" ${continue_accept})
same_hashes(none continue_a "the run with a pause and the one without")
file(STRINGS ${WORK}/continue_a_trace.txt continued REGEX "^[0-9]+ ")
file(STRINGS ${WORK}/none_trace.txt not_paused REGEX "^[0-9]+ ")
if(NOT continued STREQUAL not_paused)
    message(FATAL_ERROR "the run with a pause went another way than the one without")
endif()

# quit: the same words for the same lines, the run the same up to the paused frame's line
expect_pause(quit_a "${quit_moves}" ${quit_accept})
foreach(line IN LISTS quit_a_words)
    list(FIND continue_a_words "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the quit's pause showed words (line=hash ${line}) the other pause did not: ${continue_a_words}")
    endif()
endforeach()
file(STRINGS ${WORK}/quit_a.txt quit_lines)
list(SUBLIST quit_lines 0 ${after} quit_before)
list(SUBLIST none_lines 0 ${after} none_before)
list(GET quit_lines ${after} quit_next)
list(GET none_lines ${after} none_next)
if(NOT quit_before STREQUAL none_before OR quit_next STREQUAL none_next)
    message(FATAL_ERROR "the quit's run is not the run without a pause up to line ${paused} and another from line ${after}")
endif()
# screen 1's steps run every other frame: the first after the pause has the race start's parity
math(EXPR next_step "${after} + (${after} - ${race}) % 2")
file(STRINGS ${WORK}/quit_a_trace.txt modes REGEX "^[0-9]+ screen 1 mode ")
set(first_left "")
foreach(line IN LISTS modes)
    string(REGEX MATCH "^[0-9]+" at "${line}")
    if(at GREATER paused AND NOT line MATCHES " mode 6 ")
        set(first_left "${line}")
        break()
    endif()
endforeach()
string(REGEX MATCH "^[0-9]+" left_at "${first_left}")
if(NOT first_left MATCHES "^${next_step} screen 1 mode 2 ")
    message(FATAL_ERROR "after QUIT GAME at frame ${paused} screen 1 left the race at '${first_left}', not for the title at ${next_step}")
endif()
message(STATUS "race from ${race}, paused at ${paused}: continued with the run unchanged; QUIT GAME left it at ${left_at}")
