# Both programs' start-up on a saves folder a player has filled: velmora and velmora-arcade
# as their process tests run them (RUNNER: velmora_runner, ARCADE_RUNNER: arcade_runner, with
# the stand-in game) and the product programs themselves (PROGRAM: velmora, ARCADE:
# velmora-arcade).
# - A named pipe as gamecontrollerdb.txt, on which SDL's start waited for good (no window, no
#   message): each program says so once, leaves it out, and reaches its window and runs a
#   control script to its end; the product programs, with no assets, reach their first-run
#   window (and wait there until the test ends them). The pipe stays a pipe.
# - The temporaries killed saves left go once a minute old, the pack's among them (the pack is
#   written only when it is missing, so no later save of it would clear its own); one younger
#   may be a save in flight and stays; the player's own copies beside the files stay.
# Cost: the two runner runs take a second or two; the product programs are each given 5 seconds
# in their first-run window.
foreach(v RUNNER ARCADE_RUNNER PROGRAM ARCADE WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(stem velmora)
include(${CMAKE_CURRENT_LIST_DIR}/../arcade_program/run_program.cmake)

find_program(MKFIFO mkfifo)
find_program(TOUCH touch)
find_program(TEST_PROGRAM test)
if(NOT MKFIFO OR NOT TOUCH OR NOT TEST_PROGRAM)
    message(FATAL_ERROR "mkfifo, touch and test are needed")
endif()

# make_pipe(<path>): a named pipe with no writer
function(make_pipe path)
    execute_process(COMMAND ${MKFIFO} ${path} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "no named pipe made at ${path}")
    endif()
endfunction()

# expect_pipe(<path>): the path is still a named pipe
function(expect_pipe path)
    execute_process(COMMAND ${TEST_PROGRAM} -p ${path} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${path} is no longer a named pipe")
    endif()
endfunction()

# expect_once(<text> <line>): the line is in the text exactly once
function(expect_once text line)
    string(REPLACE "${line}" "" without "${text}")
    string(LENGTH "${text}" with_length)
    string(LENGTH "${without}" without_length)
    string(LENGTH "${line}" line_length)
    math(EXPR count "(${with_length} - ${without_length}) / ${line_length}")
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "\"${line}\" said ${count} times, not once:\n${text}")
    endif()
endfunction()

run_command(0 ${RUNNER} --make-rom-set ${WORK}/set)
run_command(0 ${RUNNER} --prepare --game ${WORK}/set)
make_pipe(${saves}/gamecontrollerdb.txt)
set(said "${saves}/gamecontrollerdb.txt: cannot be read; its game controller layouts are left out\n")

# killed saves' temporaries dated 15 June 2000, one of a save in flight just made, and the
# player's own copies as old
set(leftovers velmora.assets.velmora-save-Ab12Cd ghost_3.bin.velmora-save-q1w2e3 tamzel.eeprom.velmora-save-000000)
set(young velmora.ini.velmora-save-Young1)
set(own velmora.ini.backup velmora.assets.Ab12Cd ghost_3.bin.copy01 controls.ini.before)
foreach(name ${leftovers} ${own})
    file(WRITE ${saves}/${name} "cut")
    execute_process(COMMAND ${TOUCH} -t 200006151200 ${saves}/${name})
endforeach()
file(WRITE ${saves}/${young} "in flight")

# run_start_up(<stem> <program> <arguments>...): a run that must end by itself well within 30
# seconds: the pipe held SDL's start for good
macro(run_start_up run_stem)
    set(stem ${run_stem})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy
            HOME=${WORK}/home XDG_DATA_HOME=${WORK}/home/data SDL_RENDER_DRIVER=software
            SDL_EGL_LIBRARY=no-egl-in-these-tests ${ARGN}
        WORKING_DIRECTORY ${WORK}/cwd RESULT_VARIABLE rc OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err TIMEOUT 30)
    file(READ ${saves}/${stem}.log run_log)
    if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "${ARGN}: exit status ${rc}, not 0 (a named pipe as gamecontrollerdb.txt)\n${run_log}")
    endif()
    expect_once("${run_log}" "${said}")
endmacro()

file(WRITE ${WORK}/short.script "10 end\n")
run_start_up(velmora ${RUNNER} --script ${WORK}/short.script --fast --hashes ${WORK}/velmora.txt)
run_start_up(tamzel ${ARCADE_RUNNER} --script ${WORK}/short.script --fast --hashes ${WORK}/arcade.txt)
foreach(run velmora arcade)
    file(STRINGS ${WORK}/${run}.txt lines)
    list(LENGTH lines count)
    if(NOT count EQUAL 11)
        message(FATAL_ERROR "the ${run} run ran ${count} frames, not 11")
    endif()
endforeach()
expect_pipe(${saves}/gamecontrollerdb.txt)

foreach(name ${leftovers})
    if(EXISTS ${saves}/${name})
        message(FATAL_ERROR "${name}, left by a killed save and a minute old, is still there after the start-ups")
    endif()
endforeach()
foreach(name ${young} ${own})
    if(NOT EXISTS ${saves}/${name})
        message(FATAL_ERROR "${name} removed by a start-up")
    endif()
endforeach()

# The product programs with no assets anywhere: past SDL's start to the first-run window, which
# waits for a ROM set until the test ends it (no run ends there by itself).
foreach(product ${PROGRAM} ${ARCADE})
    set(home ${WORK}/bare_home)
    set(bare_saves ${home}/data/Velmora)
    file(REMOVE_RECURSE ${home})
    file(MAKE_DIRECTORY ${bare_saves})
    make_pipe(${bare_saves}/gamecontrollerdb.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy
            HOME=${home} XDG_DATA_HOME=${home}/data SDL_RENDER_DRIVER=software
            SDL_EGL_LIBRARY=no-egl-in-these-tests ${product}
        WORKING_DIRECTORY ${WORK}/cwd RESULT_VARIABLE rc OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err TIMEOUT 5)
    file(GLOB logs ${bare_saves}/*.log)
    set(log "")
    foreach(one ${logs})
        file(READ ${one} log)
    endforeach()
    string(FIND "${log}" "video: " started)
    if(started LESS 0)
        message(FATAL_ERROR "${product} did not start SDL with a named pipe as gamecontrollerdb.txt (${rc}):\n${log}")
    endif()
    expect_once("${log}" "${bare_saves}/gamecontrollerdb.txt: cannot be read; its game controller layouts are left out\n")
    if(rc STREQUAL "0")
        message(FATAL_ERROR "${product} ended by itself, without its first-run window:\n${log}")
    endif()
    expect_pipe(${bare_saves}/gamecontrollerdb.txt)
endforeach()
