# What the console's whole runs share (included with RUNNER and WORK set): a folder of its own
# for each run (FOLDER/home its home, FOLDER/cwd its current folder), offscreen video and dummy
# audio, and the comparisons of two runs' files. With ONCE (the sanitizer builds) a run is made
# once, with the state hashes alone: twice_runs names the runs, twice_hashes(<stem>) the hash
# options, same_files compares nothing.
if(ONCE)
    set(twice_runs a)
else()
    set(twice_runs a b)
endif()
macro(twice_hashes stem)
    set(hash_options --hashes ${stem}.txt)
    if(NOT ONCE)
        list(APPEND hash_options --video-hashes ${stem}_video.txt --sound-hashes ${stem}_sound.txt)
    endif()
endmacro()

# run_in(<folder> <expected status> <command>...): the log in run_log. A run longer than
# run_timeout seconds fails.
set(run_timeout 120)
macro(run_in folder expected)
    file(MAKE_DIRECTORY ${folder}/cwd ${folder}/home/data)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy
            HOME=${folder}/home XDG_DATA_HOME=${folder}/home/data SDL_RENDER_DRIVER=software
            SDL_EGL_LIBRARY=no-egl-in-these-tests ${ARGN}
        WORKING_DIRECTORY ${folder}/cwd RESULT_VARIABLE rc OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err TIMEOUT ${run_timeout})
    set(run_log "")
    if(EXISTS ${folder}/home/data/Velmora/velmora.log)
        file(READ ${folder}/home/data/Velmora/velmora.log run_log)
    endif()
    if(NOT rc STREQUAL "${expected}")
        message(FATAL_ERROR "${ARGN}: exit status ${rc}, not ${expected}\n${run_out}\n${run_err}\n${run_log}")
    endif()
endmacro()

# whole_run_folder(<folder>): the synthetic ROM set's assets prepared into its saves folder
# and packed by a first short run.
function(whole_run_folder folder)
    if(NOT EXISTS ${WORK}/set)
        run_in(${WORK} 0 ${RUNNER} --make-rom-set ${WORK}/set)
    endif()
    run_in(${folder} 0 ${RUNNER} --prepare --game ${WORK}/set)
    file(WRITE ${WORK}/short.script "5 end\n")
    run_in(${folder} 0 ${RUNNER} --script ${WORK}/short.script --fast)
    if(NOT EXISTS ${folder}/home/data/Velmora/velmora.assets)
        message(FATAL_ERROR "no assets pack in ${folder}")
    endif()
endfunction()

# same_files(<folder a> <folder b> <suffix>...): a<suffix> and b<suffix> byte-identical.
function(same_files a b)
    if(ONCE)
        return()
    endif()
    foreach(suffix IN LISTS ARGN)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a}${suffix} ${b}${suffix} RESULT_VARIABLE differ)
        if(differ)
            message(FATAL_ERROR "two runs gave different files: ${a}${suffix} and ${b}${suffix}")
        endif()
    endforeach()
endfunction()

# hash_lines(<file> <count>): the hash file holds count lines numbered from 0.
function(hash_lines file count)
    file(STRINGS ${file} lines)
    list(LENGTH lines n)
    if(NOT n EQUAL count)
        message(FATAL_ERROR "${file}: ${n} lines, not ${count}")
    endif()
    list(GET lines 0 first)
    if(NOT first MATCHES "^0 [0-9a-f]+$")
        message(FATAL_ERROR "${file}: not numbered from 0: '${first}'")
    endif()
endfunction()

# little_endian(<8 hex digits> <variable>): the u32 they store, low byte first.
function(little_endian hex out)
    string(SUBSTRING ${hex} 6 2 b3)
    string(SUBSTRING ${hex} 4 2 b2)
    string(SUBSTRING ${hex} 2 2 b1)
    string(SUBSTRING ${hex} 0 2 b0)
    math(EXPR value "0x${b3}${b2}${b1}${b0}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()
