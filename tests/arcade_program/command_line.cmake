# Each row of velmora-arcade's command line that ends before the game runs, as a process under
# SDL's offscreen video and dummy audio drivers, with a home folder of the test's own: its
# exit status, and the lines it writes (standard output, or the log in the saves folder, which
# takes standard error when that is no terminal).
foreach(v PROGRAM WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)
set(usage "Usage: tamzel [--script FILE [--fast]] [--hashes FILE] [--video-hashes FILE] [--sound-hashes FILE] [--assets FILE] [--game SET] [--prepare --game SET]")

# run(<expected status> <arguments>...): the program with these arguments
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
run(2 --hashes --prepare --game)
# an option is not the set's name: "--game --prepare" asks for the set
run(2 --game --prepare)
if(NOT run_out STREQUAL "--prepare takes the ROM set with --game (tamzel.zip)\n")
    message(FATAL_ERROR "--game --prepare wrote: ${run_out}")
endif()
file(WRITE ${WORK}/not_a_set.zip "this is no zip archive")
run(3 --prepare --game ${WORK}/not_a_set.zip --fast)
expect_in("${run_out}" "progress 0.1 Reading the ROM set\nThe graphics and sounds did not come out of the ROM set: ")
expect_set_rows(${PROGRAM})

# an option whose value is missing, or one the program does not know
# (an option after one that takes a value is no value: that one has none)
foreach(arguments "--hashes" "--script;s;--video-hashes" "--frames;3" "--script;--fast" "--assets;--fast")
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

# a damaged pack, named or found in the saves folder, is the loader's text and exit status 1
file(WRITE ${WORK}/damaged.assets "KVMB")
run(1 --assets ${WORK}/damaged.assets)
expect_in("${run_log}" "The game's assets cannot be read.\nthe assets pack is not one\n")
file(WRITE ${saves}/velmora.assets "NOPE and more bytes")
run(1)
expect_in("${run_log}" "The game's assets cannot be read.\nthe assets pack is not one\n")
file(READ ${saves}/velmora.assets left)
if(NOT left STREQUAL "NOPE and more bytes")
    message(FATAL_ERROR "the damaged pack was changed")
endif()
file(REMOVE ${saves}/velmora.assets)

# every run past --prepare opened a new log with the banner and kept the two before it
if(NOT run_log MATCHES "^Velmora Arcade, [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\n")
    message(FATAL_ERROR "the log begins otherwise:\n${run_log}")
endif()
expect_in("${run_log}" "video: ")
foreach(older tamzel.1.log tamzel.2.log)
    if(NOT EXISTS ${saves}/${older})
        message(FATAL_ERROR "no ${older} after several runs")
    endif()
endforeach()
if(EXISTS ${saves}/tamzel.3.log)
    message(FATAL_ERROR "more than three logs kept")
endif()
# none of these runs saved anything
expect_no_saves("a run that never started the game")
