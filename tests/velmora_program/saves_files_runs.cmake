# What the whole runs on the saves folder's own files share (included by the scripts that
# check them): RUNNER and WORK, a fresh WORK with the synthetic set's assets prepared into the
# saves folder, and the checks the runs make.
foreach(v RUNNER WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(stem velmora)
include(${CMAKE_CURRENT_LIST_DIR}/../arcade_program/run_program.cmake)

function(expect_in text what)
    string(FIND "${text}" "${what}" at)
    if(at LESS 0)
        message(FATAL_ERROR "expected \"${what}\" in:\n${text}")
    endif()
endfunction()

run_command(0 ${RUNNER} --make-rom-set ${WORK}/set)
run_command(0 ${RUNNER} --prepare --game ${WORK}/set)

# put_old(<file> <text>): the file holds the text, dated 15 June 2000 where a touch program
# can date it, so that a rewrite with the same bytes still shows.
find_program(TOUCH touch)
function(put_old file text)
    file(WRITE ${file} "${text}")
    if(TOUCH)
        execute_process(COMMAND ${TOUCH} -t 200006151200 ${file} RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "${TOUCH} could not date ${file}")
        endif()
    endif()
endfunction()

# expect_kept(<file> <text> <what the runs were>): the file still holds the text and its old
# date: the runs did not write it.
function(expect_kept file text runs)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} removed by ${runs}")
    endif()
    # byte for byte: file(READ) would drop a leading byte-order mark
    file(READ ${file} now HEX)
    string(HEX "${text}" was)
    if(NOT now STREQUAL was)
        file(READ ${file} now)
        message(FATAL_ERROR "${file} changed by ${runs}:\n${now}")
    endif()
    if(TOUCH)
        file(TIMESTAMP ${file} dated "%Y" UTC)
        if(NOT dated STREQUAL "2000")
            message(FATAL_ERROR "${file} written again (dated ${dated}) by ${runs}")
        endif()
    endif()
endfunction()

# run_script(<name> <script> <message>): one run of the script with --fast and the three hash
# files WORK/<name>.txt, <name>_video.txt and <name>_sound.txt; the message (when not "") is
# looked for in the run's log.
function(run_script name script message)
    run_command(0 ${RUNNER} --script ${script} --fast --hashes ${WORK}/${name}.txt
        --video-hashes ${WORK}/${name}_video.txt --sound-hashes ${WORK}/${name}_sound.txt)
    if(NOT message STREQUAL "")
        expect_in("${run_log}" "${message}")
    endif()
endfunction()

# expect_same_runs(<first> <second> <lines>): the two runs' three hash files are byte for byte
# the same, each of <lines> lines.
function(expect_same_runs first second lines)
    foreach(kind "" _video _sound)
        file(READ ${WORK}/${first}${kind}.txt a)
        file(READ ${WORK}/${second}${kind}.txt b)
        if(NOT a STREQUAL b)
            message(FATAL_ERROR "two runs of one script gave different${kind} hash files")
        endif()
        file(STRINGS ${WORK}/${first}${kind}.txt got)
        list(LENGTH got count)
        if(NOT count EQUAL lines)
            message(FATAL_ERROR "expected ${lines} lines${kind}, got ${count}")
        endif()
    endforeach()
endfunction()

# first_difference(<out> <a file> <b file>): the number of the first line the two files hold
# differently, or -1 when they agree.
function(first_difference out a_file b_file)
    file(STRINGS ${a_file} a)
    file(STRINGS ${b_file} b)
    list(LENGTH a count)
    list(LENGTH b other_count)
    if(NOT count EQUAL other_count)
        message(FATAL_ERROR "${a_file} holds ${count} lines, ${b_file} ${other_count}")
    endif()
    set(${out} -1 PARENT_SCOPE)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        list(GET a ${i} line_a)
        list(GET b ${i} line_b)
        if(NOT line_a STREQUAL line_b)
            set(${out} ${i} PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# last_difference(<out> <a file> <b file>): the number of the last line the two files hold
# differently, or -1 when they agree.
function(last_difference out a_file b_file)
    file(STRINGS ${a_file} a)
    file(STRINGS ${b_file} b)
    list(REVERSE a)
    list(REVERSE b)
    set(${out} -1 PARENT_SCOPE)
    list(LENGTH a count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        list(GET a ${i} line_a)
        list(GET b ${i} line_b)
        if(NOT line_a STREQUAL line_b)
            math(EXPR at "${last} - ${i}")
            set(${out} ${at} PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()
