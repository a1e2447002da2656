# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file of the repository does not name its licence in
# its first lines, and names the files (tools/add-licence-headers adds the
# line): C++ sources, CMake files, man page sources and scripts.
#   cmake -DSOURCE_DIR=... -P CheckLicence.cmake
set(spdx "SPDX-License-Identifier: GPL-3.0-or-later")
find_program(GIT_PROGRAM git)
set(files)
if(GIT_PROGRAM AND EXISTS ${SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_PROGRAM} ls-files
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE listed RESULT_VARIABLE git_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(git_result EQUAL 0)
        string(REPLACE "\n" ";" files "${listed}")
    endif()
endif()
if(NOT files)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
    list(FILTER files EXCLUDE REGEX "^(build|\\.git)/")
endif()

set(sources ${files})
list(FILTER sources INCLUDE REGEX
     "(\\.cpp|\\.h|\\.cpp\\.in|\\.h\\.in|CMakeLists\\.txt|\\.cmake|\\.1\\.in|\\.py)$|^(dev|\\.ci/run|fuzz/run-hex-fuzzer|tools/[^/]+|resources/bash-completion/burnet-cli)$")
set(lacking)
foreach(source IN LISTS sources)
    if(NOT EXISTS ${SOURCE_DIR}/${source})
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} head LIMIT_COUNT 3)
    string(FIND "${head}" "${spdx}" at)
    if(at EQUAL -1)
        list(APPEND lacking ${source})
    endif()
endforeach()
if(lacking)
    list(JOIN lacking "\n  " names)
    message(FATAL_ERROR "without \"${spdx}\" (tools/add-licence-headers adds it):\n  ${names}")
endif()
list(LENGTH sources count)
message(STATUS "${count} source files name their licence")
