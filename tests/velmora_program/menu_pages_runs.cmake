# velmora_game_runner with timed menu actions, since a control script runs none: PRESS START,
# OPTIONS, DIFFICULTY right, VIDEO's WIDE right, SOUND TEST's first code, back to the main page
# and ARCADE into a race; twice, byte-identical hash files and traces; the pages open in turn,
# DIFFICULTY and WIDE change, and nothing is saved, for runs under a control script save nothing.
include(${CMAKE_CURRENT_LIST_DIR}/game_runs.cmake)

# screen 1's title runs from about frame 350; an action every 8 frames
file(WRITE ${WORK}/pages.menu [[
# PRESS START, then OPTIONS (the main page's fifth line)
420 start
430 down
438 down
446 down
454 down
462 accept
# DIFFICULTY right
470 down
478 right
# VIDEO, its WIDE line right, back to OPTIONS
486 down
494 down
502 accept
510 down
518 down
526 down
534 right
542 back
# SOUND TEST: the first code, then back to OPTIONS
550 down
558 down
566 accept
574 accept
582 back
# back to the main page, up to ARCADE and into a race
590 back
598 up
606 up
614 up
622 up
630 accept
]])
# the car select takes seat 1's start button twice, for the car and the transmission
file(WRITE ${WORK}/race.script "880 press start1\n940 press start1\n1300 end\n")
run_twice(pages ${WORK}/race.script --menu ${WORK}/pages.menu)
set(trace ${WORK}/pages_a_trace.txt)

# the pages in turn: title, main, OPTIONS, VIDEO, OPTIONS, SOUND TEST, OPTIONS, main, title
trace_pages(pages ${trace})
if(NOT pages STREQUAL "0,1,3,6,3,5,3,1,0")
    message(FATAL_ERROR "the pages were ${pages}")
endif()
# DIFFICULTY one step right on OPTIONS' second line; WIDE from AUTO to OFF on VIDEO's fourth
expect_trace(start ${trace} "page 0 item 0 difficulty 0 wide 4" "the settings at the start")
expect_trace(difficulty ${trace} "page 3 item 1 difficulty 1 wide 4" "DIFFICULTY right")
expect_trace(wide ${trace} "page 6 item 3 difficulty 1 wide 0" "WIDE right")
expect_trace(sound_test ${trace} "page 5 item 0 .*" "the SOUND TEST page")
expect_before(${difficulty} ${wide} "DIFFICULTY and WIDE")
expect_before(${wide} ${sound_test} "WIDE and SOUND TEST")
# ARCADE: seat 1's car select, then its race
expect_trace(game ${trace} "screen 1 mode 6 step 0 play 1" "seat 1's car select")
expect_trace(race ${trace} "screen 1 mode 6 step 0 play 7" "seat 1's race")
expect_before(${sound_test} ${game} "SOUND TEST and the game")
expect_before(${game} ${race} "the car select and the race")
message(STATUS "DIFFICULTY at ${difficulty}, WIDE at ${wide}, SOUND TEST at ${sound_test}, car select at ${game}, "
    "race at ${race}")
expect_nothing_saved("the runs under a control script" velmora.ini controls.ini)
