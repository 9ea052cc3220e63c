# Whole runs of the arcade program with the stand-in game (arcade_runner), on assets taken out
# of the synthetic ROM set by the program's own --prepare: two runs of one control script with
# --fast and the three hash files give byte-identical files, and --fast without --script runs
# paced at 60 frames a second.
foreach(v RUNNER WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)
macro(run expected)
    run_command(${expected} ${ARGN})
endmacro()

run(0 ${RUNNER} --make-rom-set ${WORK}/set)
run(0 ${RUNNER} --prepare --game ${WORK}/set)
if(NOT EXISTS ${saves}/assets/version.txt)
    message(FATAL_ERROR "--prepare wrote no assets into the saves folder")
endif()

file(WRITE ${WORK}/inputs.script
    "2 press start1\n+3 hold coin1\n5 wheel 1 40\n+2 gas 2 200\n10 poke 20E022 5\n12 release coin1\n"
    "14 press shift_up2 6\n30 end\n")
foreach(name a b)
    run(0 ${RUNNER} --script ${WORK}/inputs.script --fast --hashes ${WORK}/${name}.txt
        --video-hashes ${WORK}/${name}_video.txt --sound-hashes ${WORK}/${name}_sound.txt)
endforeach()
foreach(kind "" _video _sound)
    file(READ ${WORK}/a${kind}.txt first)
    file(READ ${WORK}/b${kind}.txt second)
    if(NOT first STREQUAL second)
        message(FATAL_ERROR "two runs of one script gave different${kind} hash files")
    endif()
    file(STRINGS ${WORK}/a${kind}.txt lines)
    list(LENGTH lines count)
    if(NOT count EQUAL 31)
        message(FATAL_ERROR "expected 31 lines${kind} (the end at board frame 30), got ${count}")
    endif()
    list(GET lines 0 line_0)
    list(GET lines 30 line_30)
    if(NOT line_0 MATCHES "^0 [0-9a-f]+" OR NOT line_30 MATCHES "^30 [0-9a-f]+")
        message(FATAL_ERROR "lines${kind} not numbered from 0: '${line_0}' ... '${line_30}'")
    endif()
endforeach()
# the inputs reached the game: the state hashes differ from frame to frame
file(STRINGS ${WORK}/a.txt lines)
list(GET lines 9 line_9)
list(GET lines 10 line_10)
string(REGEX REPLACE "^[0-9]+ " "" line_9 "${line_9}")
string(REGEX REPLACE "^[0-9]+ " "" line_10 "${line_10}")
if(line_9 STREQUAL line_10)
    message(FATAL_ERROR "frames 9 and 10 hashed alike: nothing was hashed")
endif()
# a run under a control script saves nothing
expect_no_saves("a run under a control script")

# --fast without a script is dropped: the run is paced. Four seconds of it, ended as a player
# would close the window (SDL takes the terminate signal as the quit event), hold at most
# 60 frames a second of hash lines, and at least one: a sanitizer build on a busy machine may
# take most of a second to start and run a frame in a tenth of one, so no least rate is asked.
find_program(TIMEOUT timeout)
if(TIMEOUT)
    run(0 ${TIMEOUT} --preserve-status -s TERM 4 ${RUNNER} --fast --hashes ${WORK}/paced.txt)
    file(STRINGS ${WORK}/paced.txt paced)
    list(LENGTH paced frames)
    if(frames GREATER 245)
        message(FATAL_ERROR "${frames} frames in four seconds: not paced at 60 a second")
    endif()
    if(frames LESS 1)
        message(FATAL_ERROR "no frame in four seconds")
    endif()
    message(STATUS "${frames} frames in the four seconds")
endif()
