# SPDX-License-Identifier: GPL-3.0-or-later
# The chips of the device table (its rows in order) for the texts made at
# configure time: the man pages, the desktop
# entry and the package's description. A test holds these lists against the
# table the programs use.
#   BURNET_CHIPS_AND  "PIC16C84, PIC16F84, PIC16F83 and PIC16F84A"
#   BURNET_CHIPS_OR   "16C84, 16F84, 16F83 or 16F84A"
# The rows come from the shipped chip files (resources/chips/*.toml, by
# name), each file's chips in its order ('name = "PIC16F84"' in a [[chip]]).
set(chip_dir ${PROJECT_SOURCE_DIR}/resources/chips)
file(GLOB chip_files CONFIGURE_DEPENDS ${chip_dir}/*.toml)
list(SORT chip_files)
set(chips)
foreach(chip_file IN LISTS chip_files)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${chip_file})
    file(STRINGS ${chip_file} rows REGEX "^name = \"PIC[0-9A-Z-]+\"")
    foreach(row IN LISTS rows)
        string(REGEX REPLACE "^name = \"PIC([0-9A-Z-]+)\".*$" "\\1" chip "${row}")
        list(APPEND chips ${chip})
    endforeach()
endforeach()
list(LENGTH chips chip_count)
if(chip_count LESS 2)
    message(FATAL_ERROR "no chips found in the chip files of ${chip_dir}")
endif()

function(burnet_join_chips out prefix last)
    set(text "")
    set(i 0)
    foreach(chip IN LISTS chips)
        math(EXPR i "${i} + 1")
        if(i EQUAL 1)
            set(text "${prefix}${chip}")
        elseif(i EQUAL chip_count)
            set(text "${text}${last}${prefix}${chip}")
        else()
            set(text "${text}, ${prefix}${chip}")
        endif()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
burnet_join_chips(BURNET_CHIPS_AND "PIC" " and ")
burnet_join_chips(BURNET_CHIPS_OR "" " or ")
