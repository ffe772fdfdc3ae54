# SPDX-License-Identifier: GPL-3.0-or-later
# Where an installation puts Varnel's files, relative to the prefix (GNU layout).
# The core library and the window module are Varnel's own, so they go into a
# private folder that no other program searches (lib/<triplet>/varnel/ where
# the libraries folder is a multiarch one). The program finds that folder and
# its guide relative to itself, never through the environment, so an
# installation works from any prefix; the build tree stages both in the same
# places around the program, so the one rule holds there too.
include(GNUInstallDirs)

set(VARNEL_APP_ID "org.varnel.Varnel")
set(VARNEL_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}/varnel")
# The pages Help and Get More Converters open: not under share/doc, which
# minimal systems leave out.
set(VARNEL_INSTALL_GUIDEDIR "${CMAKE_INSTALL_DATAROOTDIR}/varnel")
set(VARNEL_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/varnel")

cmake_path(RELATIVE_PATH VARNEL_INSTALL_LIBDIR BASE_DIRECTORY "${CMAKE_INSTALL_BINDIR}"
           OUTPUT_VARIABLE VARNEL_LIBDIR_FROM_BINDIR)
cmake_path(RELATIVE_PATH VARNEL_INSTALL_GUIDEDIR BASE_DIRECTORY "${CMAKE_INSTALL_BINDIR}"
           OUTPUT_VARIABLE VARNEL_GUIDEDIR_FROM_BINDIR)

# The program is built in src/app/; its private libraries and guide are staged
# where an installation would have them.
set(VARNEL_PROGRAM_BUILD_DIR "${PROJECT_BINARY_DIR}/src/app")
cmake_path(ABSOLUTE_PATH VARNEL_LIBDIR_FROM_BINDIR BASE_DIRECTORY "${VARNEL_PROGRAM_BUILD_DIR}" NORMALIZE
           OUTPUT_VARIABLE VARNEL_STAGED_LIBDIR)
cmake_path(ABSOLUTE_PATH VARNEL_GUIDEDIR_FROM_BINDIR BASE_DIRECTORY "${VARNEL_PROGRAM_BUILD_DIR}" NORMALIZE
           OUTPUT_VARIABLE VARNEL_STAGED_GUIDEDIR)

# The manual page and the AppStream metadata as installed, with the version
# filled in (data/CMakeLists.txt); the tests read them there.
set(VARNEL_MANUAL_PAGE "${PROJECT_BINARY_DIR}/data/varnel.1")
set(VARNEL_METAINFO "${PROJECT_BINARY_DIR}/data/${VARNEL_APP_ID}.metainfo.xml")
