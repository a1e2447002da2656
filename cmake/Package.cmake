# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack (`./dev package`). The run-time
# dependencies on the C++ and Qt 6 libraries come from dpkg-shlibdeps, which
# looks at what the installed programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME burnet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Burnet 84")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programmer for PIC micro-controllers of the 16F84 kind")
# The description, wrapped at 72 columns as Debian's tools expect.
set(description
    "Burnet 84 reads, erases, writes and verifies ${BURNET_CHIPS_AND} chips through "
    "a simple adapter on a PC printer port or an intelligent programmer on a serial port. It "
    "loads and saves Intel HEX (INHX8M) and binary images, shows them in a hex view and edits "
    "the configuration word. The desktop program burnet and the command-line tool burnet-cli "
    "both run on an emulated chip when no hardware is at hand.")
string(REPLACE ";" "" description "${description}")
string(REPLACE " " ";" words "${description}")
set(CPACK_PACKAGE_DESCRIPTION "")
set(line "")
foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
        set(line "${word}")
    elseif(length GREATER 72)
        string(APPEND CPACK_PACKAGE_DESCRIPTION "${line}\n")
        set(line "${word}")
    else()
        string(APPEND line " ${word}")
    endif()
endforeach()
string(APPEND CPACK_PACKAGE_DESCRIPTION "${line}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Burnet 84 developers <burnet84@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The hex view's fixed-pitch font (Liberation Mono); man-db to read the man pages on a minimal
# system; bash-completion loads the completion of burnet-cli.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, man-db")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
