# Where an installation puts Varnel's files, relative to the prefix (GNU layout).
# The core library and the window module are Varnel's own, so they go into a
# private folder that no other program searches. The program finds that folder
# and its guide relative to itself, never through the environment, so an
# installation works from any prefix; the build tree stages both in the same
# places around the program, so the one rule holds there too.
include(GNUInstallDirs)

set(VARNEL_APP_ID "org.varnel.Varnel")
set(VARNEL_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}/varnel")
set(VARNEL_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/varnel")

cmake_path(RELATIVE_PATH VARNEL_INSTALL_LIBDIR BASE_DIRECTORY "${CMAKE_INSTALL_BINDIR}"
           OUTPUT_VARIABLE VARNEL_LIBDIR_FROM_BINDIR)
cmake_path(RELATIVE_PATH VARNEL_INSTALL_DOCDIR BASE_DIRECTORY "${CMAKE_INSTALL_BINDIR}"
           OUTPUT_VARIABLE VARNEL_DOCDIR_FROM_BINDIR)

# The program is built in src/app/; its private libraries and guide are staged
# where an installation would have them.
set(VARNEL_PROGRAM_BUILD_DIR "${PROJECT_BINARY_DIR}/src/app")
cmake_path(ABSOLUTE_PATH VARNEL_LIBDIR_FROM_BINDIR BASE_DIRECTORY "${VARNEL_PROGRAM_BUILD_DIR}" NORMALIZE
           OUTPUT_VARIABLE VARNEL_STAGED_LIBDIR)
cmake_path(ABSOLUTE_PATH VARNEL_DOCDIR_FROM_BINDIR BASE_DIRECTORY "${VARNEL_PROGRAM_BUILD_DIR}" NORMALIZE
           OUTPUT_VARIABLE VARNEL_STAGED_DOCDIR)
