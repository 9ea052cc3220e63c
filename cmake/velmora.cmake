# One static library per subsystem folder. Sources are found by glob so that
# work on different files of one folder never collides in a list.
function(velmora_library name)
    cmake_parse_arguments(A "" "" "DIRS;LINKS" ${ARGN})
    set(srcs)
    foreach(d IN LISTS A_DIRS)
        file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
        list(APPEND srcs ${s})
    endforeach()
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${A_LINKS})
    else()
        # no code yet: an empty library that still carries its include path and links
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${A_LINKS})
    endif()
endfunction()

# One GoogleTest executable per library: tests/<folder>/*.cpp.
# THREAD_TESTS is a gtest filter (a:b:c) of the tests that get the CTest label "threads",
# which the ThreadSanitizer step runs; the other tests are discovered without it.
function(velmora_test name folder)
    cmake_parse_arguments(A "" "THREAD_TESTS" "LINKS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_LINKS} velmora_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    # one value per property: gtest_discover_tests splits a list into separate words
    set(env ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" ENVIRONMENT_MODIFICATION "SDL_AUDIO_DRIVER=set:dummy")
    if(A_THREAD_TESTS)
        # the ThreadSanitizer step builds only the programs that hold thread tests
        if(NOT TARGET thread_test_programs)
            add_custom_target(thread_test_programs)
        endif()
        add_dependencies(thread_test_programs ${name})
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${A_THREAD_TESTS}"
            PROPERTIES ${env})
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${A_THREAD_TESTS}"
            PROPERTIES LABELS threads ${env})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${env})
    endif()
endfunction()
