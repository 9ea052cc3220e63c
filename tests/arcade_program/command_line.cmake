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
file(MAKE_DIRECTORY ${WORK}/cwd)
set(saves ${WORK}/home/data/Velmora)
set(usage "Usage: tamzel [--script FILE [--fast]] [--hashes FILE] [--video-hashes FILE] [--sound-hashes FILE] [--assets FILE] [--game SET] [--prepare --game SET]")

# run(<expected status> <arguments>...): the output in run_out, the log in run_log
# The software renderer, and no EGL library: Mesa's allocations outlive its unloading and would
# stand in the leak checker's report of a sanitizer build.
macro(run expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy
            HOME=${WORK}/home XDG_DATA_HOME=${WORK}/home/data SDL_RENDER_DRIVER=software
            SDL_EGL_LIBRARY=no-egl-in-these-tests
            ${PROGRAM} ${ARGN}
        WORKING_DIRECTORY ${WORK}/cwd RESULT_VARIABLE rc OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err TIMEOUT 60)
    if(NOT rc STREQUAL "${expected}")
        message(FATAL_ERROR "${ARGN}: exit status ${rc}, not ${expected}\n${run_out}\n${run_err}")
    endif()
    set(run_log "")
    if(EXISTS ${saves}/tamzel.log)
        file(READ ${saves}/tamzel.log run_log)
    endif()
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
file(WRITE ${WORK}/not_a_set.zip "this is no zip archive")
run(3 --prepare --game ${WORK}/not_a_set.zip --fast)
expect_in("${run_out}" "progress 0.1 Reading the ROM set\nThe graphics and sounds did not come out of the ROM set: ")

# an option whose value is missing, or one the program does not know
foreach(arguments "--hashes" "--script;s;--video-hashes" "--frames;3")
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
foreach(save tamzel.eeprom tamzel.bookkeeping)
    if(EXISTS ${saves}/${save})
        message(FATAL_ERROR "${save} written by a run that never started the game")
    endif()
endforeach()
