# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source of the repository differs from what clang-format
# makes of it with the repository's .clang-format, and names the files.
#   cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... -P CheckFormat.cmake
find_program(GIT_PROGRAM git)
set(sources)
if(GIT_PROGRAM AND EXISTS ${SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_PROGRAM} ls-files -- *.cpp *.h
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE listed RESULT_VARIABLE git_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(git_result EQUAL 0)
        string(REPLACE "\n" ";" sources "${listed}")
    endif()
endif()
if(NOT sources)
    # Not a checkout: every C++ source outside the build folders.
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "^build/")
endif()
if(NOT sources)
    message(FATAL_ERROR "no C++ sources found under ${SOURCE_DIR}")
endif()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE complaints)
set(drifting)
if(NOT result EQUAL 0)
    # "FILE:LINE:COLUMN: error: code should be clang-formatted"
    string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error" places "${complaints}")
    foreach(place IN LISTS places)
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${place}")
        list(APPEND drifting ${file})
    endforeach()
    list(REMOVE_DUPLICATES drifting)
    if(NOT drifting)
        message(FATAL_ERROR "clang-format failed:\n${complaints}")
    endif()
endif()
if(drifting)
    list(JOIN drifting "\n  " names)
    message(FATAL_ERROR "not formatted as .clang-format says (clang-format -i FILE):\n  ${names}")
endif()
list(LENGTH sources count)
message(STATUS "${count} C++ sources formatted as .clang-format says")
