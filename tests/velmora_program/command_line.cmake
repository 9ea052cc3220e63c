# Each row of velmora's command line that ends before the game runs, as a process under SDL's
# offscreen video and dummy audio drivers, with a home folder of the test's own: its exit
# status, and the lines it writes (standard output, or the log in the saves folder, which takes
# standard error when that is no terminal).
foreach(v PROGRAM WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(stem velmora)
include(${CMAKE_CURRENT_LIST_DIR}/../arcade_program/run_program.cmake)
set(usage "Usage: tamzel [--script FILE [--fast]] [--hashes FILE] [--video-hashes FILE] [--sound-hashes FILE] [--assets FILE] [--game SET] [--prepare --game SET]")

macro(run expected)
    run_command(${expected} ${PROGRAM} ${ARGN})
endmacro()

function(expect_in text what)
    string(FIND "${text}" "${what}" at)
    if(at LESS 0)
        message(FATAL_ERROR "expected \"${what}\" in:\n${text}")
    endif()
endfunction()

# --prepare comes first of all, whatever else is given
run(2 --prepare)
if(NOT run_out STREQUAL "--prepare takes the ROM set with --game (tamzel.zip)\n")
    message(FATAL_ERROR "--prepare alone wrote: ${run_out}")
endif()
run(2 --script s --prepare --game)
# an option is not the set's name: "--game --prepare" asks for the set
run(2 --game --prepare)
if(NOT run_out STREQUAL "--prepare takes the ROM set with --game (tamzel.zip)\n")
    message(FATAL_ERROR "--game --prepare wrote: ${run_out}")
endif()
expect_set_rows(${PROGRAM} --fast)

# an option whose value is missing, or one the program does not know
# (an option after one that takes a value is no value: that one has none)
foreach(arguments "--script" "--hashes;h;--script" "--frames;3" "--script;--fast" "--assets;--fast")
    run(1 ${arguments})
    expect_in("${run_log}" "Unknown option.\n${usage}\n")
endforeach()

run(1 --script ${WORK}/missing.script)
expect_in("${run_log}" "The control script cannot be read.\n${WORK}/missing.script: cannot be read\n")
file(WRITE ${WORK}/bad.script "5 jump start1\n")
run(1 --script ${WORK}/bad.script --fast)
expect_in("${run_log}" "The control script cannot be read.\n${WORK}/bad.script:1: ")

run(1 --hashes ${WORK}/no/such/folder/h.txt)
expect_in("${run_log}" "A hash file cannot be written.\n${WORK}/no/such/folder/h.txt\n")

run_command(1 ${CMAKE_COMMAND} -E env SDL_VIDEO_DRIVER=bogus ${PROGRAM})
expect_in("${run_log}" "SDL could not start.\n")

# a damaged pack named on the command line is the loader's text and exit status 1
file(WRITE ${WORK}/damaged.assets "KVMB")
run(1 --assets ${WORK}/damaged.assets)
expect_in("${run_log}" "The game's assets cannot be read.\nthe assets pack is not one\n")

# every run past --prepare opened a new log with the banner and kept the two before it
if(NOT run_log MATCHES "^Velmora 1\\.4\\.3, [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\n")
    message(FATAL_ERROR "the log begins otherwise:\n${run_log}")
endif()
expect_in("${run_log}" "video: ")
foreach(older velmora.1.log velmora.2.log)
    if(NOT EXISTS ${saves}/${older})
        message(FATAL_ERROR "no ${older} after several runs")
    endif()
endforeach()
if(EXISTS ${saves}/velmora.3.log)
    message(FATAL_ERROR "more than three logs kept")
endif()
# none of these runs saved anything
expect_no_saves("a run that never started the game")
# (controls.ini is written as the controls are opened, when it is missing)
foreach(save velmora.ini velmora.assets)
    if(EXISTS ${saves}/${save})
        message(FATAL_ERROR "${save} written by a run that never started the game")
    endif()
endforeach()
