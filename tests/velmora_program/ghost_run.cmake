# A TIME ATTACK race of the booted game (RUNNER: velmora_game_runner) against a ghost the test
# made for the synthetic race's goal (road 22: slot 1) from a first run's (none chosen without
# a file; that run saved), 60 frames ahead, best time 0xFFFFFFFF so that any real run beats it: the menus chosen through --menu (& BRAMBLE, TIME ATTACK), the gas held to the
# goal. The console's trace shows the ghost chosen, its car's five objects started and its
# frames played; at the goal its file is replaced by the run's. Twice, each from its own copy of
# one saves folder, with --fast and the three hash files: identical hash files, traces and
# ghost files (ONCE: one run, whole_runs.cmake). Then the same race twice with damaged ghost
# files (one cut in half, one of random bytes, a named pipe): each named once in velmora.log,
# none played, the race run to its goal.
foreach(v RUNNER WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/whole_runs.cmake)

whole_run_folder(${WORK}/made)
set(saved ${WORK}/made/home/data/Velmora/ghost_1.bin)
# the title from frame 415: PRESS START, then ARCADE, 2 PLAYERS, NETWORK, & BRAMBLE; CLASSIC,
# TIME ATTACK
file(WRITE ${WORK}/time_attack.menu "500 accept\n510 down\n520 down\n530 down\n540 accept\n550 down\n560 accept\n")
# the car and its transmission confirmed with the start button, the gas held from the grid
file(WRITE ${WORK}/time_attack.script "810 press start1\n870 press start1\n1200 gas 1 255\n2700 end\n")
# no ghost file yet: none chosen, the run saved as the goal's ghost
run_in(${WORK}/made 0 ${RUNNER} --script ${WORK}/time_attack.script --menu ${WORK}/time_attack.menu --fast
    --console-trace ${WORK}/none.trace --hashes ${WORK}/none.txt)
file(READ ${WORK}/none.trace alone)
if(NOT alone MATCHES " time_attack 1 ghost -1 objects 0 " OR alone MATCHES " ghost [0-9]")
    message(FATAL_ERROR "with no ghost file: not a TIME ATTACK race without a ghost:\n${alone}")
endif()
if(NOT EXISTS ${saved})
    message(FATAL_ERROR "the run with no ghost file saved none")
endif()
# the test's ghost: that run 60 frames ahead, best time 0xFFFFFFFF
file(SIZE ${saved} run_size)
file(COPY_FILE ${saved} ${WORK}/none_ghost.bin)
run_in(${WORK}/made 0 ${RUNNER} --make-ghost ${WORK}/made/home/data/Velmora/ 1 60)
file(SIZE ${saved} made_size)
math(EXPR expected "${run_size} - 64 * 60")
file(READ ${saved} made_head HEX LIMIT 16)
if(NOT made_size EQUAL expected OR NOT made_head MATCHES "^544d5a47........ffffffff")
    message(FATAL_ERROR "the made ghost: ${made_size} bytes (not ${expected}), head ${made_head}")
endif()
math(EXPR made_frames "(${made_size} - 16) / 64")

foreach(name IN LISTS twice_runs)
    file(COPY ${WORK}/made/ DESTINATION ${WORK}/${name})
    twice_hashes(${WORK}/${name})
    run_in(${WORK}/${name} 0 ${RUNNER} --script ${WORK}/time_attack.script --menu ${WORK}/time_attack.menu --fast
        --console-trace ${WORK}/${name}.trace ${hash_options})
endforeach()
same_files(${WORK}/a ${WORK}/b .txt _video.txt _sound.txt .trace /home/data/Velmora/ghost_1.bin)
hash_lines(${WORK}/a.txt 2701)

# the race: TIME ATTACK with slot 1's ghost, its five objects, its frames played to the goal
file(STRINGS ${WORK}/a.trace trace)
set(started "")
set(goal "")
foreach(line IN LISTS trace)
    if(NOT started AND line MATCHES "^([0-9]+) mode 6 .* time_attack 1 ghost 1 objects 5 ")
        set(started ${CMAKE_MATCH_1})
    endif()
    if(NOT goal AND line MATCHES "^([0-9]+) mode 6 .* road 22 stage 22 .* goal 1 .* ghost 1 .* played ([0-9]+) recorded 0 ")
        set(goal ${CMAKE_MATCH_1})
        set(played ${CMAKE_MATCH_2})
    endif()
endforeach()
if(NOT started)
    message(FATAL_ERROR "no TIME ATTACK race with slot 1's ghost car started:\n${trace}")
endif()
if(NOT goal)
    message(FATAL_ERROR "the race with the ghost never reached goal 22:\n${trace}")
endif()
if(played LESS 2)
    message(FATAL_ERROR "the ghost's frames were not played (${played} by the goal)")
endif()
message(STATUS "the ghost's car from frame ${started}, ${played} of its frames played by the goal at frame ${goal}")

# the ghost file replaced: the head of the run, its frames to the goal
file(READ ${WORK}/a/home/data/Velmora/ghost_1.bin head HEX LIMIT 16)
file(SIZE ${WORK}/a/home/data/Velmora/ghost_1.bin saved_size)
if(NOT head MATCHES "^544d5a47")  # "TMZG"
    message(FATAL_ERROR "the saved ghost is not a ghost file: ${head}")
endif()
string(SUBSTRING ${head} 8 8 count_hex)
string(SUBSTRING ${head} 16 8 best_hex)
little_endian(${count_hex} count)
math(EXPR expected "16 + 64 * ${count}")
if(best_hex STREQUAL "ffffffff" OR count EQUAL made_frames OR NOT saved_size EQUAL expected OR count LESS 2)
    message(FATAL_ERROR "the ghost file was not replaced by the run: head ${head}, ${saved_size} bytes")
endif()
# the run's recording holds a frame for every step played before the goal's
math(EXPR before_goal "${played} - 1")
if(NOT count EQUAL before_goal)
    message(FATAL_ERROR "the run's ghost holds ${count} frames, ${played} played by the goal")
endif()
little_endian(${best_hex} best)
message(STATUS "the ghost file replaced: ${count} frames, best time ${best} ms")

# the ghost's copy is in the machine's state: the runs with and without it differ from the
# ghost's start on
file(STRINGS ${WORK}/a.txt with_ghost)
file(STRINGS ${WORK}/none.txt without_ghost)
list(GET with_ghost ${started} with_at_start)
list(GET without_ghost ${started} without_at_start)
if(with_at_start STREQUAL without_at_start)
    message(FATAL_ERROR "the state at frame ${started} is the same with the ghost and without it")
endif()
# under a control script the settings and the bookkeeping are not saved; the ghost is
foreach(save velmora.eeprom velmora.bookkeeping)
    if(EXISTS ${WORK}/a/home/data/Velmora/${save})
        message(FATAL_ERROR "${save} written by a run under a control script")
    endif()
endforeach()

# Damaged ghost files in a saves folder like the first one's: slot 1's the run's own file cut in
# half, slot 4's random bytes, slot 7's a named pipe no program writes into. Each is named by
# exactly one line of velmora.log and not played, the run goes on to the goal (whose run is
# saved over slot 1's), twice alike.
find_program(MKFIFO mkfifo REQUIRED)
find_program(DD dd REQUIRED)
# a run's log without its banner (the time) and a sanitizer's own lines (its process number)
macro(log_lines file out)
    file(STRINGS ${file} ${out})
    list(REMOVE_AT ${out} 0)
    list(FILTER ${out} EXCLUDE REGEX "^==[0-9]+==")
endmacro()
log_lines(${WORK}/a/home/data/Velmora/velmora.log undamaged_log)
math(EXPR half "${run_size} / 2")
string(RANDOM LENGTH 4000 ALPHABET "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#%&()*+,-./:<=>?@[]^_{|}~"
    RANDOM_SEED 78 random_bytes)
set(damaged_runs "")
foreach(name IN LISTS twice_runs)
    set(run damaged_${name})
    list(APPEND damaged_runs ${run})
    set(saves ${WORK}/${run}/home/data/Velmora)
    file(COPY ${WORK}/made/ DESTINATION ${WORK}/${run})
    execute_process(COMMAND ${DD} if=${WORK}/none_ghost.bin of=${saves}/ghost_1.bin bs=${half} count=1
        RESULT_VARIABLE cut ERROR_QUIET)
    file(WRITE ${saves}/ghost_4.bin "${random_bytes}")
    execute_process(COMMAND ${MKFIFO} ${saves}/ghost_7.bin RESULT_VARIABLE piped)
    file(SIZE ${saves}/ghost_1.bin cut_size)
    if(NOT cut EQUAL 0 OR NOT piped EQUAL 0 OR NOT cut_size EQUAL half)
        message(FATAL_ERROR "the damaged ghost files were not made (${cut}, ${piped}, ${cut_size} bytes)")
    endif()
    twice_hashes(${WORK}/${run})
    run_in(${WORK}/${run} 0 ${RUNNER} --script ${WORK}/time_attack.script --menu ${WORK}/time_attack.menu --fast
        --console-trace ${WORK}/${run}.trace ${hash_options})
    hash_lines(${WORK}/${run}.txt 2701)

    # one line naming each damaged file, and nothing else new in the log
    log_lines(${saves}/velmora.log log)
    foreach(slot 1 4 7)
        set(refused "The ghost file ${saves}/ghost_${slot}.bin is not a ghost of 1-18000 whole frames: it is not played")
        set(named ${log})
        list(FILTER named INCLUDE REGEX "ghost_${slot}[.]bin")
        if(NOT named STREQUAL refused)
            message(FATAL_ERROR "velmora.log does not name ${saves}/ghost_${slot}.bin once:\n${run_log}")
        endif()
        list(REMOVE_ITEM log "${refused}")
    endforeach()
    if(NOT log STREQUAL undamaged_log)
        message(FATAL_ERROR "velmora.log says more than the run without damaged files:\n${run_log}")
    endif()

    # none played; the race to the goal as before, its run saved over the cut file
    file(READ ${WORK}/${run}.trace trace)
    if(NOT trace MATCHES " time_attack 1 ghost -1 objects 0 " OR trace MATCHES " ghost [0-9]")
        message(FATAL_ERROR "a damaged ghost file was played:\n${trace}")
    endif()
    if(NOT trace MATCHES "mode 6 [^\n]* road 22 stage 22 [^\n]* goal 1 ")
        message(FATAL_ERROR "the race with the damaged ghost files never reached goal 22:\n${trace}")
    endif()
    file(READ ${saves}/ghost_1.bin saved_head HEX LIMIT 4)
    file(SIZE ${saves}/ghost_1.bin saved_size)
    if(NOT saved_head STREQUAL "544d5a47" OR saved_size EQUAL half)
        message(FATAL_ERROR "the run's ghost was not saved over the cut file: ${saved_head}, ${saved_size} bytes")
    endif()
endforeach()
list(GET damaged_runs 0 first)
list(LENGTH damaged_runs count)
if(count EQUAL 2)
    list(GET damaged_runs 1 second)
    same_files(${WORK}/${first} ${WORK}/${second} .txt _video.txt _sound.txt .trace /home/data/Velmora/ghost_1.bin)
endif()
message(STATUS "three damaged ghost files named once each and not played, the run to the goal")
