# velmora_game_runner without a control script, so that the host reads the keys (the runner's
# --keys puts them into SDL's queue): Return presses PRESS START and ARCADE into seat 1's car
# select, where Return is also seat 1's start button. Two Alt+Returns there only toggle full
# screen (velmora.ini is written, back to windowed): the car select takes neither as a start
# press, and the run is the same, hash for hash, as one without them; twice, byte-identical.
# The same two presses of Return alone choose the car and the transmission and leave the car
# select, so the keys do reach it.
include(${CMAKE_CURRENT_LIST_DIR}/game_runs.cmake)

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

key_run(none ${WORK}/none.keys ${end_frame})
expect_trace(car_select ${WORK}/none_trace.txt "screen 1 mode 6 step 0 play 3" "seat 1's car select")
if(EXISTS ${saves}/velmora.ini)
    message(FATAL_ERROR "velmora.ini written by a run that changed no setting")
endif()

foreach(run IN LISTS twice_runs)
    key_run(alt_${run} ${WORK}/alt.keys ${end_frame})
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

key_run(plain ${WORK}/plain.keys ${end_frame})
expect_trace(left ${WORK}/plain_trace.txt "screen 1 mode 6 step 0 play 4" "the car select's end after two Returns")
expect_before(${car_select} ${left} "the car select and its end")
message(STATUS "car select from ${car_select}; two Returns end it at ${left}, two Alt+Returns not by ${end_frame}")
