# velmora_game_runner without a control script, so that the host reads the keys (the runner's
# --keys puts them into SDL's queue): Return presses PRESS START and ARCADE into seat 1's car
# select, where Return is also seat 1's start button. Two Alt+Returns there only toggle full
# screen (velmora.ini is written, back to windowed): the car select takes neither as a start
# press, and the run is the same, hash for hash, as one without them; twice, byte-identical.
# The same two presses of Return alone choose the car and the transmission and leave the car
# select, so the keys do reach it.
include(${CMAKE_CURRENT_LIST_DIR}/game_runs.cmake)
if(ONCE)
    set(twice_runs a)
else()
    set(twice_runs a b)
endif()

# screen 1's title runs from about frame 415, the car select waits for seat 1's start from 507
set(to_car_select [[
420 down Return
424 up Return
440 down Return
444 up Return
]])
set(alt_returns [[
598 down Left Alt
600 down Return
606 up Return
608 up Left Alt
658 down Left Alt
660 down Return
666 up Return
668 up Left Alt
]])
set(returns [[
600 down Return
606 up Return
660 down Return
666 up Return
]])
set(end_frame 800)
file(WRITE ${WORK}/none.keys "${to_car_select}${end_frame} quit\n")
file(WRITE ${WORK}/alt.keys "${to_car_select}${alt_returns}${end_frame} quit\n")
file(WRITE ${WORK}/plain.keys "${to_car_select}${returns}${end_frame} quit\n")

# key_run(<name> <keys file>): a run with the devices, from a saves folder without the files
# a run saves at its end; WORK/<name>.txt (and the picture and sound hashes unless ONCE) and
# <name>_trace.txt, a line a frame up to the quit.
function(key_run name keys)
    file(REMOVE ${saves}/velmora.eeprom ${saves}/velmora.bookkeeping ${saves}/velmora.ini)
    set(hashes --hashes ${WORK}/${name}.txt)
    if(NOT ONCE)
        list(APPEND hashes --video-hashes ${WORK}/${name}_video.txt --sound-hashes ${WORK}/${name}_sound.txt)
    endif()
    run_command(0 ${RUNNER} --keys ${keys} ${hashes} --trace ${WORK}/${name}_trace.txt)
    file(STRINGS ${WORK}/${name}.txt lines)
    list(LENGTH lines count)
    if(NOT count EQUAL end_frame)
        message(FATAL_ERROR "${name}: ${count} hash lines, not ${end_frame}")
    endif()
endfunction()

# same_run_files(<first> <second> <what>): the hash files and traces of two runs are the same.
function(same_run_files first second what)
    set(kinds "" _trace)
    if(NOT ONCE)
        list(APPEND kinds _video _sound)
    endif()
    foreach(kind IN LISTS kinds)
        file(READ ${WORK}/${first}${kind}.txt a)
        file(READ ${WORK}/${second}${kind}.txt b)
        if(NOT a STREQUAL b)
            message(FATAL_ERROR "${what}: ${first}${kind}.txt and ${second}${kind}.txt differ")
        endif()
    endforeach()
endfunction()

key_run(none ${WORK}/none.keys)
expect_trace(car_select ${WORK}/none_trace.txt "screen 1 mode 6 step 0 play 3" "seat 1's car select")
if(EXISTS ${saves}/velmora.ini)
    message(FATAL_ERROR "velmora.ini written by a run that changed no setting")
endif()

foreach(run IN LISTS twice_runs)
    key_run(alt_${run} ${WORK}/alt.keys)
    if(NOT EXISTS ${saves}/velmora.ini)
        message(FATAL_ERROR "the two Alt+Returns toggled no full screen: velmora.ini not written")
    endif()
    file(STRINGS ${saves}/velmora.ini full REGEX "^full_screen=")
    if(NOT full STREQUAL "full_screen=0")
        message(FATAL_ERROR "after two full-screen toggles velmora.ini holds '${full}'")
    endif()
endforeach()
if(NOT ONCE)
    same_run_files(alt_a alt_b "two runs of the Alt+Returns")
endif()
trace_frame(chosen ${WORK}/alt_a_trace.txt "screen 1 mode 6 step 0 play 4")
if(NOT chosen STREQUAL "")
    message(FATAL_ERROR "the Alt+Returns chose the car and the transmission: the car select ended at frame ${chosen}")
endif()
same_run_files(none alt_a "the Alt+Returns pressed seat 1's start")

key_run(plain ${WORK}/plain.keys)
expect_trace(left ${WORK}/plain_trace.txt "screen 1 mode 6 step 0 play 4" "the car select's end after two Returns")
expect_before(${car_select} ${left} "the car select and its end")
message(STATUS "car select from ${car_select}; two Returns end it at ${left}, two Alt+Returns not by ${end_frame}")
