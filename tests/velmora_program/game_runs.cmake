# What the whole runs of velmora_game_runner share: a saves folder of the run's own with the
# synthetic ROM set's assets prepared in it, runs of one control script (and menu file) twice
# with --fast, the three hash files and the trace, and the reading of the trace. With ONCE (the
# sanitizer builds, where hashing the pictures would cost minutes) a run goes once, with the
# state hashes and the trace alone.
foreach(v RUNNER WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(stem velmora)
include(${CMAKE_CURRENT_LIST_DIR}/../arcade_program/run_program.cmake)

run_command(0 ${RUNNER} --make-rom-set ${WORK}/set)
run_command(0 ${RUNNER} --prepare --game ${WORK}/set)

# run_once(<name> <script> [runner options...]): one run; its files WORK/<name>.txt,
# <name>_video.txt, <name>_sound.txt and <name>_trace.txt.
function(run_once name script)
    set(hashes --hashes ${WORK}/${name}.txt)
    if(NOT ONCE)
        list(APPEND hashes --video-hashes ${WORK}/${name}_video.txt --sound-hashes ${WORK}/${name}_sound.txt)
    endif()
    run_command(0 ${RUNNER} --script ${script} --fast ${hashes} --trace ${WORK}/${name}_trace.txt ${ARGN})
    set(run_log "${run_log}" PARENT_SCOPE)
endfunction()

# run_twice(<name> <script> [runner options...]): two runs, <name>_a and <name>_b, whose hash
# files and traces must be byte-identical; the hash files hold a line a frame to the end line's.
# With ONCE, <name>_a alone.
function(run_twice name script)
    file(STRINGS ${script} end_line REGEX "^[0-9]+ end$")
    string(REGEX REPLACE " end$" "" end_frame "${end_line}")
    math(EXPR lines "${end_frame} + 1")
    if(ONCE)
        run_once(${name}_a ${script} ${ARGN})
        file(STRINGS ${WORK}/${name}_a.txt hash_lines)
        list(LENGTH hash_lines count)
        if(NOT count EQUAL lines)
            message(FATAL_ERROR "${name}: ${count} lines, not ${lines}")
        endif()
        set(run_log "${run_log}" PARENT_SCOPE)
        return()
    endif()
    foreach(run a b)
        run_once(${name}_${run} ${script} ${ARGN})
    endforeach()
    foreach(kind "" _video _sound _trace)
        file(READ ${WORK}/${name}_a${kind}.txt first)
        file(READ ${WORK}/${name}_b${kind}.txt second)
        if(NOT first STREQUAL second)
            message(FATAL_ERROR "${name}: two runs gave different${kind} files")
        endif()
    endforeach()
    foreach(kind "" _video _sound)
        file(STRINGS ${WORK}/${name}_a${kind}.txt hash_lines)
        list(LENGTH hash_lines count)
        if(NOT count EQUAL lines)
            message(FATAL_ERROR "${name}: ${count} lines${kind}, not ${lines}")
        endif()
    endforeach()
    set(run_log "${run_log}" PARENT_SCOPE)
endfunction()

# trace_frame(<out> <trace file> <regex>): the frame of the first trace line matching, after
# its frame number; "" when none does.
function(trace_frame out trace what)
    file(STRINGS ${trace} lines REGEX "^[0-9]+ ${what}$")
    set(frame "")
    if(lines)
        list(GET lines 0 first)
        string(REGEX MATCH "^[0-9]+" frame "${first}")
    endif()
    set(${out} "${frame}" PARENT_SCOPE)
endfunction()

# expect_trace(<out> <trace file> <regex> <what it shows>): as trace_frame, failing when no line
# matches.
function(expect_trace out trace what shows)
    trace_frame(frame ${trace} "${what}")
    if(frame STREQUAL "")
        message(FATAL_ERROR "${trace}: ${shows} never came (no line \"${what}\")")
    endif()
    set(${out} "${frame}" PARENT_SCOPE)
endfunction()

# screen_modes(<out> <trace file> <screen>): the screen's game modes in order, joined by commas.
function(screen_modes out trace s)
    file(STRINGS ${trace} lines REGEX "^[0-9]+ screen ${s} mode ")
    set(modes "")
    set(last "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[0-9]+ screen [12] mode ([0-9]+) .*" "\\1" m "${line}")
        if(NOT m STREQUAL last)
            list(APPEND modes ${m})
            set(last ${m})
        endif()
    endforeach()
    string(JOIN "," modes ${modes})
    set(${out} "${modes}" PARENT_SCOPE)
endfunction()

# trace_pages(<out> <trace file>): the menu pages in the order they opened, joined by commas.
function(trace_pages out trace)
    file(STRINGS ${trace} lines REGEX "^[0-9]+ page ")
    set(pages "")
    set(last "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[0-9]+ page ([0-9]+) .*" "\\1" p "${line}")
        if(NOT p STREQUAL last)
            list(APPEND pages ${p})
            set(last ${p})
        endif()
    endforeach()
    string(JOIN "," pages ${pages})
    set(${out} "${pages}" PARENT_SCOPE)
endfunction()

# expect_before(<first> <second> <what>): frame first comes before frame second.
function(expect_before first second what)
    if(NOT first LESS second)
        message(FATAL_ERROR "${what}: frame ${first} is not before ${second}")
    endif()
endfunction()

# expect_nothing_saved(<runs> [files...]): neither save file was written, nor any of the files.
function(expect_nothing_saved runs)
    expect_no_saves("${runs}")
    foreach(save ${ARGN})
        if(EXISTS ${saves}/${save})
            message(FATAL_ERROR "${save} written by ${runs}")
        endif()
    endforeach()
endfunction()

# The key runs made twice, a and b (a alone with ONCE); and the keys that take a key run to
# seat 1's car select: Return presses PRESS START and ARCADE (screen 1's title runs from about
# frame 415, the car select waits for seat 1's start from 507).
if(ONCE)
    set(twice_runs a)
else()
    set(twice_runs a b)
endif()
set(to_car_select [[
420 down Return
424 up Return
440 down Return
444 up Return
]])

# key_run(<name> <keys file> <end frame>): a run with the devices (no control script; the keys
# fed by --keys), from a saves folder without the files a run saves at its end; WORK/<name>.txt
# (and the picture and sound hashes unless ONCE) and <name>_trace.txt, a line a game frame up
# to the quit at the end frame.
function(key_run name keys end_frame)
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

# same_hashes(<first> <second> <what>): the hash files of two runs are the same (the state
# hashes alone with ONCE).
function(same_hashes first second what)
    set(kinds "")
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

# same_run_files(<first> <second> <what>): the hash files and traces of two runs are the same.
function(same_run_files first second what)
    same_hashes(${first} ${second} "${what}")
    file(READ ${WORK}/${first}_trace.txt a)
    file(READ ${WORK}/${second}_trace.txt b)
    if(NOT a STREQUAL b)
        message(FATAL_ERROR "${what}: ${first}_trace.txt and ${second}_trace.txt differ")
    endif()
endfunction()
