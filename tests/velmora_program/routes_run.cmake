# REVERSE and FULL races of the booted game (RUNNER: velmora_game_runner --every-stage: every
# stage 0-30 with a short course of its own), chosen through --menu. REVERSE: & BRAMBLE,
# REVERSE, then on the route select right (goal 0 to goal 9, stage 30) and accept; the race
# from stage 30 back through 20, 19, 18 and 17 to stage 0 and its goal. FULL: & BRAMBLE, FULL;
# the race from stage 0 on through the stages in order, past at least two stage ends. The
# console's trace shows what happened; each run twice, each from its own copy of one saves
# folder, with --fast and the three hash files: byte-identical hash files and traces (ONCE: one
# run each, whole_runs.cmake).
foreach(v RUNNER WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/whole_runs.cmake)
whole_run_folder(${WORK}/made)

# the title from frame 415: PRESS START, then ARCADE, 2 PLAYERS, NETWORK, & BRAMBLE; down to
# the kind; the car and its transmission confirmed with the start button, the gas held.
# The route select opens at frame 1083 and takes keys once its fade in has ended.
set(bramble "500 accept\n510 down\n520 down\n530 down\n540 accept\n")
file(WRITE ${WORK}/reverse.menu "${bramble}550 down\n560 down\n570 down\n580 accept\n1160 right\n1220 accept\n")
file(WRITE ${WORK}/reverse.script "830 press start1\n890 press start1\n1300 gas 1 255\n3700 end\n")
file(WRITE ${WORK}/full.menu "${bramble}550 down\n560 down\n570 accept\n")
file(WRITE ${WORK}/full.script "830 press start1\n890 press start1\n1300 gas 1 255\n2300 end\n")

foreach(kind reverse full)
    foreach(name IN LISTS twice_runs)
        file(COPY ${WORK}/made/ DESTINATION ${WORK}/${kind}_${name})
        twice_hashes(${WORK}/${kind}_${name})
        run_in(${WORK}/${kind}_${name} 0 ${RUNNER} --every-stage --script ${WORK}/${kind}.script
            --menu ${WORK}/${kind}.menu --fast --console-trace ${WORK}/${kind}_${name}.trace ${hash_options})
    endforeach()
    same_files(${WORK}/${kind}_a ${WORK}/${kind}_b .txt _video.txt _sound.txt .trace)
endforeach()
hash_lines(${WORK}/reverse_a.txt 3701)
hash_lines(${WORK}/full_a.txt 2301)

# the stages screen 1's car is on while a route runs in play, each once in order (the short
# first stage passes while the race sets up); and whether the route select ran and the goal came
function(route_of trace mode out_stages out_select out_goal)
    file(STRINGS ${trace} lines)
    set(stages "")
    set(last "")
    set(select OFF)
    set(goal OFF)
    foreach(line IN LISTS lines)
        if(line MATCHES " routes ${mode} .* select 1 ")
            set(select ON)
        endif()
        if(NOT line MATCHES "^[0-9]+ mode 6 step 0 play [0-9]+ .* current ([0-9]+) checkpoints [0-9]+ goal ([01]) .* routes ${mode} ")
            continue()
        endif()
        if(NOT CMAKE_MATCH_1 STREQUAL last)
            set(last ${CMAKE_MATCH_1})
            list(APPEND stages ${last})
        endif()
        if(CMAKE_MATCH_2)
            set(goal ON)
        endif()
    endforeach()
    set(${out_stages} "${stages}" PARENT_SCOPE)
    set(${out_select} ${select} PARENT_SCOPE)
    set(${out_goal} ${goal} PARENT_SCOPE)
endfunction()

route_of(${WORK}/reverse_a.trace 1 stages select goal)
if(NOT select)
    message(FATAL_ERROR "the REVERSE race showed no route select")
endif()
file(READ ${WORK}/reverse_a.trace reverse_trace)
if(NOT reverse_trace MATCHES " routes 1 reverse_goal 30 select 0 ")
    message(FATAL_ERROR "the route select's right and accept did not choose goal 30:\n${reverse_trace}")
endif()
# stage 0 while the route select runs, then from the chosen goal back
if(NOT stages STREQUAL "0;30;20;19;18;17;0" OR NOT goal)
    message(FATAL_ERROR "the REVERSE race from 30 drove stages '${stages}' (goal ${goal}), not (0) 30 20 19 18 17 0 "
        "to the goal")
endif()
message(STATUS "REVERSE: the route select, goal 30, stages ${stages}, the goal")

route_of(${WORK}/full_a.trace 2 stages select goal)
list(LENGTH stages count)
if(count LESS 3)
    message(FATAL_ERROR "the FULL race passed fewer than two stage ends: stages '${stages}'")
endif()
# stage after stage from stage 0, as the FULL route joins them
set(expected 0)
foreach(stage IN LISTS stages)
    if(NOT stage EQUAL expected)
        message(FATAL_ERROR "the FULL race's stages are not in order: '${stages}'")
    endif()
    math(EXPR expected "${expected} + 1")
endforeach()
message(STATUS "FULL: stages ${stages}")
