# Installs the build into a fresh prefix as `cmake --install` does, and checks
# that it makes the layout the installer's tests call "bin and share as
# installed": the program in bin/, the data in share/dromquilex (where the
# program looks for it from bin/) without a program of its own.
# Run as: cmake -DBUILD=<build folder> -DPREFIX=<fresh folder> -P cmake_install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" OUTPUT_QUIET
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed: ${failed}")
endif()
if(NOT EXISTS "${PREFIX}/bin/dromquilex" OR IS_DIRECTORY "${PREFIX}/bin/dromquilex")
  message(FATAL_ERROR "no program installed at bin/dromquilex")
endif()
file(GLOB levels "${PREFIX}/share/dromquilex/Levels/*.dromquilex")
if(NOT levels)
  message(FATAL_ERROR "no levels installed in share/dromquilex/Levels")
endif()
if(EXISTS "${PREFIX}/share/dromquilex/dromquilex")
  message(FATAL_ERROR "share/dromquilex holds a program: the installer's tests expect it not to")
endif()
file(REMOVE_RECURSE "${PREFIX}")
