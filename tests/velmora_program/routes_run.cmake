# A REVERSE or a FULL race of the booted game (ROUTE reverse or full; RUNNER:
# velmora_game_runner --every-stage: every stage 0-30 with a straight course of its own), chosen
# through --menu. REVERSE: & BRAMBLE, REVERSE, then on the route select right (goal 0 to goal 9,
# stage 30) and accept; the race from stage 30 back through 20, 19, 18 and 17 to stage 0 and its
# goal. FULL: & BRAMBLE, FULL, the gas held to the goal (at GAS, 255 when not given): every stage
# 0-30 in order, a fork decided at each stage end, each stage's counters taken back as the car
# reaches it (stage 30's, level 5, the last), each stage's time set aside as the car reaches it,
# the goal of stage 30 and its time text, the race's own time. The console's trace shows what
# happened; the run twice, each from its own copy of one saves folder, with --fast and the three
# hash files (the long FULL race the state hashes alone): byte-identical hash files and traces
# (ONCE: one run, whole_runs.cmake). A FULL race at a GAS below 255 takes twice as long: it is
# run once, with the trace alone.
foreach(v RUNNER WORK ROUTE)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
if(NOT DEFINED GAS)
    set(GAS 255)
endif()
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/whole_runs.cmake)
whole_run_folder(${WORK}/made)

# the title from frame 415: PRESS START, then ARCADE, 2 PLAYERS, NETWORK, & BRAMBLE; down to
# the kind; the car and its transmission confirmed with the start button, the gas held.
# The route select opens at frame 1083 and takes keys once its fade in has ended. The FULL race
# reaches its goal at frame 22149 at full gas (a sanitizer build takes some three minutes for
# it), at frame 43695 at gas 80.
set(bramble "500 accept\n510 down\n520 down\n530 down\n540 accept\n")
if(ROUTE STREQUAL "reverse")
    set(menu "${bramble}550 down\n560 down\n570 down\n580 accept\n1160 right\n1220 accept\n")
    set(end 3700)
    set(mode 1)
elseif(ROUTE STREQUAL "full")
    set(menu "${bramble}550 down\n560 down\n570 accept\n")
    if(GAS EQUAL 255)
        set(end 22200)
    else()
        set(end 43800)
        set(twice_runs a)
    endif()
    set(mode 2)
    set(run_timeout 600)
else()
    message(FATAL_ERROR "ROUTE is reverse or full, not '${ROUTE}'")
endif()
file(WRITE ${WORK}/${ROUTE}.menu "${menu}")
file(WRITE ${WORK}/${ROUTE}.script "830 press start1\n890 press start1\n1300 gas 1 ${GAS}\n${end} end\n")

set(compared .txt _video.txt _sound.txt .trace)
foreach(name IN LISTS twice_runs)
    file(COPY ${WORK}/made/ DESTINATION ${WORK}/${name})
    twice_hashes(${WORK}/${name})
    if(ROUTE STREQUAL "full")
        # the long race with the state hashes alone: the pictures' and the sound's would add
        # half its time
        set(hash_options --hashes ${WORK}/${name}.txt)
        set(compared .txt .trace)
    endif()
    if(NOT GAS EQUAL 255)
        set(hash_options "")
    endif()
    run_in(${WORK}/${name} 0 ${RUNNER} --every-stage --script ${WORK}/${ROUTE}.script
        --menu ${WORK}/${ROUTE}.menu --fast --console-trace ${WORK}/${name}.trace ${hash_options})
endforeach()
if(GAS EQUAL 255)
    same_files(${WORK}/a ${WORK}/b ${compared})
    math(EXPR lines "${end} + 1")
    hash_lines(${WORK}/a.txt ${lines})
endif()

# While the route runs in play: the stages screen 1's builder opens, each once in order (a stage
# follows the one before only once the race rules have decided the fork at its end; REVERSE:
# stage 0 while the route select runs), the stages the route took in hand as the car reached
# them, in order (0 at the start), and the total set aside as each was taken, the most
# checkpoints counted before the last stage and those counted at the goal, the frame the race
# clock started, the frame the car crossed the goal line (its last checkpoint counted) and the
# frame the goal came, whether the route select ran, the goal's first time text (the game's), its
# text from the goal on and the total set aside by then.
function(route_of trace)
    file(STRINGS ${trace} lines)
    set(stages "")
    set(last "")
    set(handled "")
    set(totals "")
    set(last_handled "")
    set(clock_start "")
    set(count_frame "")
    set(last_count "")
    set(goal_line "")
    set(most 0)
    set(at_goal_count "")
    set(select OFF)
    set(goal "")
    set(first_text "")
    set(text "")
    set(total 0)
    foreach(line IN LISTS lines)
        if(line MATCHES " routes ${mode} .* select 1 ")
            set(select ON)
        endif()
        if(NOT line MATCHES "^([0-9]+) mode 6 step 0 play ([0-9]+) .* current ([0-9]+) checkpoints ([0-9]+) goal ([01]) clock ([01]) .* routes ${mode} .* handled ([0-9]+) total ([0-9]+) goal_text \\[(.*)\\] played ")
            continue()
        endif()
        set(frame ${CMAKE_MATCH_1})
        set(play ${CMAKE_MATCH_2})
        set(count ${CMAKE_MATCH_4})
        set(at_goal ${CMAKE_MATCH_5})
        set(clock ${CMAKE_MATCH_6})
        set(now_handled ${CMAKE_MATCH_7})
        set(now_total ${CMAKE_MATCH_8})
        set(now_text "${CMAKE_MATCH_9}")
        if(clock AND NOT clock_start)
            set(clock_start ${frame})
        endif()
        if(NOT count STREQUAL last_count)
            set(last_count ${count})
            set(count_frame ${frame})
        endif()
        if(NOT CMAKE_MATCH_3 STREQUAL last)
            set(last ${CMAKE_MATCH_3})
            list(APPEND stages ${last})
        endif()
        # the count while the race runs (play step 7), the last race's until it is set up
        if(play EQUAL 7 AND NOT last EQUAL 30 AND count GREATER most)
            set(most ${count})
        endif()
        if(NOT now_handled STREQUAL last_handled)
            set(last_handled ${now_handled})
            list(APPEND handled ${now_handled})
            list(APPEND totals ${now_total})
        endif()
        if(at_goal AND NOT goal)
            set(goal ${frame})
            set(goal_line ${count_frame})
            set(at_goal_count ${count})
        endif()
        if(NOT first_text)
            set(first_text "${now_text}")
        endif()
        if(goal AND now_text)
            set(text "${now_text}")
            set(total ${now_total})
        endif()
    endforeach()
    foreach(out stages handled totals most at_goal_count select clock_start goal_line goal first_text text total)
        set(route_${out} "${${out}}" PARENT_SCOPE)
    endforeach()
endfunction()
route_of(${WORK}/a.trace)

if(ROUTE STREQUAL "reverse")
    if(NOT route_select)
        message(FATAL_ERROR "the REVERSE race showed no route select")
    endif()
    file(READ ${WORK}/a.trace reverse_trace)
    if(NOT reverse_trace MATCHES " routes 1 reverse_goal 30 select 0 ")
        message(FATAL_ERROR "the route select's right and accept did not choose goal 30:\n${reverse_trace}")
    endif()
    # stage 0 while the route select runs, then from the chosen goal back
    if(NOT route_stages STREQUAL "0;30;20;19;18;17;0" OR NOT route_goal)
        message(FATAL_ERROR "the REVERSE race from 30 drove stages '${route_stages}' (goal at frame '${route_goal}'), "
            "not (0) 30 20 19 18 17 0 to the goal")
    endif()
    message(STATUS "REVERSE: the route select, goal 30, stages ${route_stages}, the goal at frame ${route_goal}")
    return()
endif()

set(every "")
foreach(stage RANGE 30)
    list(APPEND every ${stage})
endforeach()
if(NOT route_stages STREQUAL every)
    message(FATAL_ERROR "the FULL race opened stages '${route_stages}', not every stage 0-30 in order, a fork "
        "decided at each stage end")
endif()
if(NOT route_handled STREQUAL every)
    message(FATAL_ERROR "the FULL race took stages '${route_handled}' in hand as the car reached them, not (0 at "
        "the start) every stage 1-30 in order")
endif()
if(NOT route_goal)
    message(FATAL_ERROR "the FULL race never reached its goal")
endif()
# the game's own counters kept to its five stage ends, the goal the sixth checkpoint: a sixth
# before it would be taken for the goal's
if(route_most GREATER 5 OR NOT route_at_goal_count EQUAL 6)
    message(FATAL_ERROR "the FULL race counted ${route_most} checkpoints before stage 30 and ${route_at_goal_count} "
        "at its goal, not five at most and six")
endif()
# the stages' times, set aside as the car reaches each next stage (a stage whose end the lap
# timer had not yet taken when the counters were taken back leaves its time to the next one):
# the total never falls, and grows within each of the game's levels, the last stage's among them
list(LENGTH route_totals taken)
if(NOT taken EQUAL 31)
    message(FATAL_ERROR "the FULL race set aside the totals '${route_totals}', not one for each stage 0-30")
endif()
set(before 0)
foreach(t IN LISTS route_totals)
    if(t LESS before)
        message(FATAL_ERROR "the FULL race's time set aside fell from ${before} to ${t} hundredths (the totals by "
            "stage: ${route_totals})")
    endif()
    set(before ${t})
endforeach()
foreach(level "1 2" "3 6" "7 12" "13 29" "30 30")
    separate_arguments(level)
    list(GET level 0 first)
    list(GET level 1 last)
    math(EXPR before_first "${first} - 1")
    list(GET route_totals ${before_first} at_start)
    list(GET route_totals ${last} at_end)
    if(NOT at_end GREATER at_start)
        message(FATAL_ERROR "the FULL race set nothing aside over stages ${first}-${last} (${at_start} hundredths "
            "before them and after them; the totals by stage: ${route_totals})")
    endif()
endforeach()
# the goal's time: the game's own (the race clock less the stages' times set aside) plus those
# times; and, counted here, the race's own: 34 ms of race clock a screen step, a step every two
# frames, from the screen step after the one the clock started in (the player car starts it after
# the step's clock has run) to the one before the car's goal line was counted (its time is taken
# before that step's clock runs), in hundredths within a hundredth
function(hundredths text out)
    if(NOT text MATCHES "^([0-9]+)'([0-5][0-9])\"([0-9][0-9])$")
        message(FATAL_ERROR "the FULL race's goal shows '${text}', not a time")
    endif()
    math(EXPR value "${CMAKE_MATCH_1} * 6000 + ${CMAKE_MATCH_2} * 100 + ${CMAKE_MATCH_3}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()
hundredths("${route_first_text}" own)
hundredths("${route_text}" shown)
math(EXPR own_and_total "${own} + ${route_total}")
if(route_total LESS 1 OR NOT shown EQUAL own_and_total)
    message(FATAL_ERROR "the FULL race's goal shows ${route_text}, not the game's ${route_first_text} and the "
        "${route_total} hundredths set aside")
endif()
if(NOT route_clock_start OR NOT route_goal_line OR route_clock_start GREATER route_goal_line)
    message(FATAL_ERROR "the FULL race's clock started at frame '${route_clock_start}', not before the car crossed "
        "the goal line at frame '${route_goal_line}'")
endif()
math(EXPR race_time "((${route_goal_line} - ${route_clock_start}) / 2 - 1) * 34 / 10")
math(EXPR off "${shown} - ${race_time}")
if(off GREATER 1 OR off LESS -1)
    message(FATAL_ERROR "the FULL race's goal shows ${route_text} (${shown} hundredths), not the race's time: "
        "${race_time} hundredths from its clock's start at frame ${route_clock_start} to the goal line at frame "
        "${route_goal_line}")
endif()
message(STATUS "FULL at gas ${GAS}: stages ${route_stages} each taken in hand, the goal line at frame "
    "${route_goal_line}, the goal showing ${route_text} (the game's ${route_first_text} and ${route_total} hundredths "
    "set aside; ${race_time} counted from the clock's start at frame ${route_clock_start})")
