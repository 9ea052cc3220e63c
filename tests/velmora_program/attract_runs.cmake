# velmora_game_runner from power-on: velmora's intro on screen 1, then a whole attract cycle of
# both screens (title, car presentation, demo race, ranking, the title again) in free play, with
# no coin prompt or credit object left running; twice, byte-identical hash files and traces.
# Then the menu actions PRESS START and ARCADE, handed to the console by the runner, start a
# game: seat 1's car select, confirmed with its start button, and its race.
include(${CMAKE_CURRENT_LIST_DIR}/game_runs.cmake)

# screen 1's cycle ends in the title again at about frame 3820
file(WRITE ${WORK}/attract.script "3830 end\n")
run_twice(attract ${WORK}/attract.script)
set(trace ${WORK}/attract_a_trace.txt)
expect_trace(intro_begins ${trace} "intro began" "the intro")
expect_trace(intro_ends ${trace} "intro ended" "the intro's end")
expect_trace(title ${trace} "screen 1 mode 2 step 1 play 0" "screen 1's title")
expect_before(${intro_begins} ${intro_ends} "the intro")
if(title LESS intro_ends)
    message(FATAL_ERROR "the title at frame ${title}, before the intro ended at ${intro_ends}")
endif()
# title, car presentation, demo race, ranking, restart, title: screen 2 has no intro
foreach(s 1 2)
    screen_modes(modes ${trace} ${s})
    if(NOT modes STREQUAL "0,2,3,4,5,1,2")
        message(FATAL_ERROR "screen ${s}'s modes were ${modes}, not the whole attract cycle")
    endif()
    expect_trace(demo_${s} ${trace} "screen ${s} mode 4 step 3 play 7" "screen ${s}'s demo race")
    expect_trace(again_${s} ${trace} "screen ${s} mode 1 step 0 play 0" "screen ${s}'s restart")
endforeach()
expect_before(${demo_2} ${demo_1} "screen 2's demo race, screen 1's after its intro")
# free play: the coin prompt's message and the credit display end as they start
file(STRINGS ${trace} prompts REGEX "prompts [1-9]")
if(prompts)
    message(FATAL_ERROR "coin prompt or credit objects ran in free play: ${prompts}")
endif()
message(STATUS "intro ${intro_begins}-${intro_ends}, title from ${title}; demo races from ${demo_2} (screen 2) "
    "and ${demo_1} (screen 1); restarts at ${again_2} and ${again_1}")

# PRESS START, then ARCADE (the main page's first line); the car select takes seat 1's start
# button twice, for the car and the transmission
file(WRITE ${WORK}/start.menu "# PRESS START, then ARCADE\n420 start\n430 accept\n")
file(WRITE ${WORK}/race.script "680 press start1\n740 press start1\n1300 end\n")
run_twice(arcade ${WORK}/race.script --menu ${WORK}/start.menu)
set(trace ${WORK}/arcade_a_trace.txt)
expect_trace(main ${trace} "page 1 item 0 .*" "the main page")
expect_trace(game ${trace} "screen 1 mode 6 step 0 play 1" "seat 1's car select")
expect_trace(race ${trace} "screen 1 mode 6 step 0 play 7" "seat 1's race")
expect_before(${main} ${game} "the main page and the game")
expect_before(${game} ${race} "the car select and the race")
# seat 2 is invited and goes back to its title
screen_modes(modes ${trace} 2)
if(NOT modes STREQUAL "0,2,7,2")
    message(FATAL_ERROR "screen 2's modes were ${modes}")
endif()
message(STATUS "main page at ${main}, car select at ${game}, race at ${race}")
expect_nothing_saved("the runs under a control script" velmora.ini controls.ini)
