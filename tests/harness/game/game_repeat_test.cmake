# Runs the game harness twice on one script and once on another, and checks that the two runs
# of the same script give byte-identical hash files of all three kinds, one line per game frame
# numbered from 0, and that the other script, the same but for the test switch, agrees until
# the switch and not after it.
include(${CMAKE_CURRENT_LIST_DIR}/../run_twice.cmake)

foreach(kind "" _sound _video)
    file(READ ${WORK}/a${kind}.txt first_run)
    file(READ ${WORK}/b${kind}.txt second_run)
    if(NOT first_run STREQUAL second_run)
        message(FATAL_ERROR "two runs of one script gave different hash files (${kind})")
    endif()
    file(STRINGS ${WORK}/a${kind}.txt kind_lines)
    list(LENGTH kind_lines count)
    list(GET kind_lines 0 first)
    list(GET kind_lines 40 last)
    if(NOT count EQUAL 41 OR NOT first MATCHES "^0 [0-9a-f]" OR NOT last MATCHES "^40 [0-9a-f]")
        message(FATAL_ERROR "expected 41 hash lines numbered 0 to 40 (${kind}), got ${count}: '${first}' ... '${last}'")
    endif()
    set(lines${kind} ${kind_lines})
endforeach()

# the switch is pressed at frame 20: the state agrees before it and differs after it
file(STRINGS ${WORK}/other.txt other_lines)
foreach(n 19 30 40)
    list(GET lines ${n} mine)
    list(GET other_lines ${n} theirs)
    if(n LESS 20 AND NOT mine STREQUAL theirs)
        message(FATAL_ERROR "the same inputs gave different hashes before the test switch: line ${n}")
    elseif(NOT n LESS 20 AND mine STREQUAL theirs)
        message(FATAL_ERROR "the test switch changed nothing by line ${n}")
    endif()
endforeach()
# the set-up after the test mode fades both screens in (the picture changes from its first
# frame on), and runs the title's fade as at power on: the same pictures, 26 frames later
list(GET lines_video 10 at_power_on)
list(GET lines_video 26 set_up_anew)
list(GET lines_video 36 after)
foreach(name at_power_on set_up_anew after)
    string(REGEX REPLACE "^[0-9]+ " "" ${name} "${${name}}")
endforeach()
if(set_up_anew STREQUAL after)
    message(FATAL_ERROR "the picture after the test mode does not fade in")
endif()
if(NOT at_power_on STREQUAL after)
    message(FATAL_ERROR "the title after the test mode does not fade in as at power on")
endif()
