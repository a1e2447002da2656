# SPDX-License-Identifier: GPL-3.0-or-later
# The chips of the device table (its rows in order) for the texts made at
# configure time: the man pages, the desktop
# entry and the package's description. A test holds these lists against the
# table the programs use.
#   BURNET_CHIPS_AND  "PIC16C84, PIC16F84, PIC16F83 and PIC16F84A"
#   BURNET_CHIPS_OR   "16C84, 16F84, 16F83 or 16F84A"
# The rows come from the profile files (src/chip/profiles), family by family
# in the order of kProfileFamilies (src/chip/profiles/ProfileList.h), each
# file's rows as written ('out[N] = {"PIC 16F84", ...').
set(profile_dir ${PROJECT_SOURCE_DIR}/src/chip/profiles)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${profile_dir}/ProfileList.h)
file(STRINGS ${profile_dir}/ProfileList.h families REGEX "^ *\\{fill[A-Za-z0-9]+Rows,")
set(chips)
foreach(family IN LISTS families)
    string(REGEX REPLACE "^ *\\{fill([A-Za-z0-9]+)Rows,.*$" "\\1" name "${family}")
    set(table_source ${profile_dir}/${name}.cpp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table_source})
    file(STRINGS ${table_source} rows REGEX "out\\[[0-9]+\\] = \\{\"PIC [0-9A-Z]+\",")
    foreach(row IN LISTS rows)
        string(REGEX REPLACE "^.*\\{\"PIC ([0-9A-Z]+)\",.*$" "\\1" chip "${row}")
        list(APPEND chips ${chip})
    endforeach()
endforeach()
list(LENGTH chips chip_count)
if(chip_count LESS 2)
    message(FATAL_ERROR "no rows of the device table found in ${profile_dir}")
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
