# SPDX-License-Identifier: GPL-3.0-or-later
# The date of the release, from the newest entry of the Debian changelog
# (cmake/debian/changelog), for the man pages' .TH line: BURNET_MAN_DATE
# "2026-12-25".
set(BURNET_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BURNET_CHANGELOG})
file(STRINGS ${BURNET_CHANGELOG} trailers REGEX "^ -- .+>  ")
list(GET trailers 0 newest)
if(NOT newest MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "no date in the newest entry of ${BURNET_CHANGELOG}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
if(month LESS 10)
    set(month 0${month})
endif()
if(day LESS 10)
    set(day 0${day})
endif()
set(BURNET_MAN_DATE "${year}-${month}-${day}")
