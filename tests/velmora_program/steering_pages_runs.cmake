# velmora_game_runner through the pages where the host takes the player's devices, with timed
# menu actions and a control script's wheel and gas: STEERING's DEAD ZONE one step right, INPUT
# TEST while the script holds the wheel at 40 and the gas at 200, back to OPTIONS and the
# CONTROLS page's waiting screen for GAS; twice, byte-identical hash files and traces. The DEAD
# ZONE step and the waiting screen each show in the state hashes (the sprite lists): a run
# without the step is the same up to it and differs from it on (not the pictures: on the
# synthetic graphics every letter looks alike). What INPUT TEST draws of the wheel and the gas
# is the console tests' to check; the state hashes also hold the inputs themselves.
include(${CMAKE_CURRENT_LIST_DIR}/game_runs.cmake)

# screen 1's title runs from about frame 350; an action every 8 frames
set(to_steering [[
# PRESS START, then OPTIONS (the main page's fifth line), then STEERING (its seventh)
420 start
430 down
438 down
446 down
454 down
462 accept
470 down
478 down
486 down
494 down
502 down
510 down
518 accept
]])
set(dead_zone_right "526 right\n")
set(to_input_test [[
# INPUT TEST, STEERING's ninth line
534 down
542 down
550 down
558 down
566 down
574 down
582 down
590 down
598 accept
]])
set(to_controls [[
# back to STEERING, back to OPTIONS, up to CONTROLS, its GAS line: the waiting screen
630 back
638 back
646 up
654 up
662 up
670 up
678 up
686 up
694 accept
702 down
710 down
718 down
726 accept
]])
file(WRITE ${WORK}/pages.menu "${to_steering}${dead_zone_right}${to_input_test}${to_controls}")
file(WRITE ${WORK}/same_dead_zone.menu "${to_steering}${to_input_test}${to_controls}")
string(REPLACE "726 accept\n" "" no_wait "${to_controls}")
file(WRITE ${WORK}/no_wait.menu "${to_steering}${dead_zone_right}${to_input_test}${no_wait}")
file(WRITE ${WORK}/devices.script "540 wheel 1 40\n540 gas 1 200\n760 end\n")

run_twice(pages ${WORK}/devices.script --menu ${WORK}/pages.menu)
set(trace ${WORK}/pages_a_trace.txt)
# the pages in turn: title, main, OPTIONS, STEERING, INPUT TEST, STEERING, OPTIONS, CONTROLS
trace_pages(pages ${trace})
if(NOT pages STREQUAL "0,1,3,7,8,7,3,10")
    message(FATAL_ERROR "the pages were ${pages}")
endif()
expect_trace(steering ${trace} "page 7 item 0 .*" "the STEERING page")
expect_trace(input_test ${trace} "page 8 item 0 .*" "the INPUT TEST page")
expect_trace(controls ${trace} "page 10 item 3 .*" "the CONTROLS page's GAS line")
expect_nothing_saved("the runs under a control script" velmora.ini controls.ini)

# first_difference(<out> <a> <b>): the first line (from 0) where two hash files differ; -1 none.
function(first_difference out a b)
    file(STRINGS ${a} first)
    file(STRINGS ${b} second)
    list(LENGTH first n)
    set(at -1)
    foreach(i RANGE 0 ${n})
        if(i EQUAL n)
            break()
        endif()
        list(GET first ${i} x)
        list(GET second ${i} y)
        if(NOT x STREQUAL y)
            set(at ${i})
            break()
        endif()
    endforeach()
    set(${out} ${at} PARENT_SCOPE)
endfunction()
# expect_from(<what> <other run> <not before> <not after>): the state of the run without the
# step first differs within the given frames.
function(expect_from what other low high)
    first_difference(at ${WORK}/pages_a.txt ${WORK}/${other}_a.txt)
    if(at LESS low OR at GREATER high)
        message(FATAL_ERROR "${what}: the state first differs at frame ${at}, not within ${low}-${high}")
    endif()
    message(STATUS "${what}: the state first differs at frame ${at}")
endfunction()
run_once(same_dead_zone_a ${WORK}/devices.script --menu ${WORK}/same_dead_zone.menu)
expect_from("DEAD ZONE's new value" same_dead_zone 526 540)
run_once(no_wait_a ${WORK}/devices.script --menu ${WORK}/no_wait.menu)
expect_from("the CONTROLS page waiting for GAS" no_wait 726 740)
