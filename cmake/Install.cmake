# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where: the programs in bin/, the desktop entry
# and its icons, the man pages, the bash completion of burnet-cli, the chip
# files and the documents, and the serial programmer's firmware with its board's documents.
include(GNUInstallDirs)

# Debian names a package's documents after the package.
set(BURNET_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/burnet)

install(TARGETS burnet-cli burnet-serial-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(BURNET_BUILD_GUI)
    install(TARGETS burnet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_BINARY_DIR}/resources/burnet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size IN LISTS BURNET_ICON_SIZES)
        install(FILES ${PROJECT_BINARY_DIR}/resources/icons/${size}/burnet.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

install(FILES ${BURNET_MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES resources/bash-completion/burnet-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES README.md docs/README.Debian docs/chip-files.md DESTINATION ${BURNET_DOC_DIR})
# The licence as Debian states it (machine-readable), and the changelog.
install(FILES cmake/debian/copyright ${BURNET_CHANGELOG_GZ} DESTINATION ${BURNET_DOC_DIR})

# The chips the programs serve, read at their start from share/burnet/chips
# beside their bin folder.
install(DIRECTORY resources/chips/ DESTINATION ${CMAKE_INSTALL_DATADIR}/burnet/chips
        FILES_MATCHING PATTERN "*.toml")

# The firmware for the ATmega328P board, ready for avrdude, and the board's
# wiring picture and notes.
install(FILES ${BURNET_FIRMWARE_HEX} DESTINATION ${CMAKE_INSTALL_DATADIR}/burnet/firmware)
install(FILES docs/programmer-board.md DESTINATION ${BURNET_DOC_DIR})
install(FILES docs/board/schematic.svg docs/board/schematic.pdf docs/board/layout.svg
        docs/board/parts.md docs/board/programmer-board.cir docs/board/models.lib
        docs/board/programmer-board.sch docs/board/programmer-board.kicad_pcb
        docs/board/programmer-board.kicad_pro
        DESTINATION ${BURNET_DOC_DIR}/board)
# The ICSP wiring pictures the notes show.
install(DIRECTORY docs/board/wiring/ DESTINATION ${BURNET_DOC_DIR}/board/wiring
        FILES_MATCHING PATTERN "*.svg")
# What a board house needs to make the PCB, and to assemble it.
install(DIRECTORY docs/board/fab/ DESTINATION ${BURNET_DOC_DIR}/board/fab)
