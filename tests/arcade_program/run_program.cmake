# What the arcade program's process tests share: a run of a command under SDL's offscreen
# video and dummy audio drivers, with WORK/home as its home folder and WORK/cwd as its current
# folder. The saves folder is then `saves`; the program's files are named after `stem` (tamzel,
# or velmora when the including script sets it so).
set(saves ${WORK}/home/data/Velmora)
if(NOT DEFINED stem)
    set(stem tamzel)
endif()
file(MAKE_DIRECTORY ${WORK}/cwd)

# run_command(<expected status> <command>...): its standard output in run_out, the log in
# run_log (the log takes standard error when that is no terminal). The software renderer, and
# no EGL library: Mesa's allocations outlive its unloading and would stand in the leak
# checker's report of a sanitizer build.
macro(run_command expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy
            HOME=${WORK}/home XDG_DATA_HOME=${WORK}/home/data SDL_RENDER_DRIVER=software
            SDL_EGL_LIBRARY=no-egl-in-these-tests ${ARGN}
        WORKING_DIRECTORY ${WORK}/cwd RESULT_VARIABLE rc OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err TIMEOUT 120)
    set(run_log "")
    if(EXISTS ${saves}/${stem}.log)
        file(READ ${saves}/${stem}.log run_log)
    endif()
    if(NOT rc STREQUAL "${expected}")
        message(FATAL_ERROR "${ARGN}: exit status ${rc}, not ${expected}\n${run_out}\n${run_err}\n${run_log}")
    endif()
endmacro()

# expect_no_saves(<what the runs were>): neither save file is in the saves folder.
function(expect_no_saves runs)
    foreach(save ${stem}.eeprom ${stem}.bookkeeping)
        if(EXISTS ${saves}/${save})
            message(FATAL_ERROR "${save} written by ${runs}")
        endif()
    endforeach()
endfunction()

# expect_set_rows(<program> <options>...): --prepare of a ROM set path that names nothing says
# so; of a folder that is there without the set, that it is not the set; both exit 3.
function(expect_set_rows program)
    set(failed "progress 0.1 Reading the ROM set\nThe graphics and sounds did not come out of the ROM set: ")
    run_command(3 ${program} --prepare --game ${WORK}/no_such_set.zip ${ARGN})
    if(NOT run_out STREQUAL "${failed}${WORK}/no_such_set.zip: no such file or folder\n")
        message(FATAL_ERROR "--prepare of a missing set wrote: ${run_out}")
    endif()
    file(MAKE_DIRECTORY ${WORK}/empty)
    run_command(3 ${program} --prepare --game ${WORK}/empty)
    if(NOT run_out STREQUAL "${failed}no qrx-72904.ic37 (or not this version of it)\n")
        message(FATAL_ERROR "--prepare of a folder without the set wrote: ${run_out}")
    endif()
endfunction()
