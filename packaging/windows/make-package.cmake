# Makes the Windows packages from a built Windows tree (cmake -P; the target
# windows_package of the Windows build runs it with these values):
#   TW_BUILD_DIR    the Windows build folder
#   TW_OUTPUT_DIR   where the packages go (emptied first)
#   TW_VERSION      the version text ("1.0")
#   TW_PDF          Tarnwick.pdf from the Linux build
#   TW_MAKENSIS     makensis
#   TW_NSIS_SCRIPT  tarnwick.nsi
#   TW_ICON         the wizard's icon, for the installer and uninstaller
# It installs the build into a staging folder "Tarnwick", adds the PDF, checks that the
# folder holds exactly the files the installer lists, and writes
# Tarnwick-<version>-win64.zip (the folder) and Tarnwick-<version>-setup.exe.
foreach(name TW_BUILD_DIR TW_OUTPUT_DIR TW_VERSION TW_NSIS_SCRIPT TW_ICON)
  if(NOT ${name})
    message(FATAL_ERROR "make-package.cmake: ${name} is not set")
  endif()
endforeach()
if(NOT TW_MAKENSIS)
  message(FATAL_ERROR "makensis (Debian package nsis) was not found: run scripts/setup.sh all")
endif()
if(NOT TW_PDF OR NOT EXISTS "${TW_PDF}")
  message(FATAL_ERROR "The user manual \"${TW_PDF}\" is missing: build it with the Linux build "
                      "(target manual_pdf) and pass it as -DTW_PACKAGE_PDF=<path>")
endif()

# The files of the installed folder, as tarnwick.nsi installs and removes them.
set(tw_files Rowsift.exe Rowweave.exe Linesift.exe Lineweave.exe Siftguide.exe Zuva.doc
             Tarnwick.pdf LICENSE.txt)

set(stage_root ${TW_BUILD_DIR}/package-stage)
set(stage ${stage_root}/Tarnwick)
file(REMOVE_RECURSE ${stage_root} ${TW_OUTPUT_DIR})
file(MAKE_DIRECTORY ${stage_root} ${TW_OUTPUT_DIR})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${TW_BUILD_DIR} --prefix ${stage}
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install of ${TW_BUILD_DIR} failed")
endif()
file(COPY ${TW_PDF} DESTINATION ${stage})

# A file the build installs but the installer does not list would be left out of the
# installer (and one listed but not built would stop makensis): compare both ways.
file(GLOB staged RELATIVE ${stage} ${stage}/*)
list(SORT staged)
set(expected ${tw_files})
list(SORT expected)
if(NOT staged STREQUAL expected)
  message(FATAL_ERROR "The staging folder holds [${staged}], the installer lists [${expected}]")
endif()

set(zip ${TW_OUTPUT_DIR}/Tarnwick-${TW_VERSION}-win64.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip Tarnwick
                WORKING_DIRECTORY ${stage_root} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Writing ${zip} failed")
endif()

set(setup ${TW_OUTPUT_DIR}/Tarnwick-${TW_VERSION}-setup.exe)
execute_process(
  COMMAND ${TW_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${TW_VERSION} -DSTAGE=${stage}
          -DOUTFILE=${setup} -DICON=${TW_ICON} ${TW_NSIS_SCRIPT}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "makensis failed for ${TW_NSIS_SCRIPT}")
endif()
message(STATUS "Windows packages: ${setup} ${zip}")
