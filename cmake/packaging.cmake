# Packaging: where `cmake --install` puts the programs and the manuals, the Debian
# package that CPack makes from that (Linux build), and the target that makes the
# Windows installer and zip (Windows build). scripts/release.sh drives both.
#
# Linux, into a prefix (/usr in the Debian package):
#   bin/                      Rowsift Rowweave Linesift Lineweave Siftguide
#   share/tarnwick/Zuva.doc   the usage manual (UTF-8); PrintUsage looks there when
#                             no Zuva.doc lies beside the program
#   share/doc/tarnwick/       Tarnwick.pdf (docs/manual installs it), copyright, changelog.gz
#   share/man/ja/man1/        the Japanese manual pages, made from Zuva.doc (docs/)
#   share/applications/, share/icons/   the wizard's launcher and icons (siftguide/qt)
# Windows, into one folder (the prefix itself): the five .exe files, Zuva.doc (CP932)
# beside them and Tarnwick.pdf, which only the Linux build makes and the release step
# copies in.
if(TW_FUZZ)
  return()
endif()
include(GNUInstallDirs)

set(tw_console_programs Rowsift Rowweave Linesift Lineweave)
if(WIN32)
  set(tw_program_dir .)
  set(tw_usage_manual_dir .)
  if(TARGET Siftguide)
    list(APPEND tw_console_programs Siftguide)
  endif()
else()
  set(tw_program_dir ${CMAKE_INSTALL_BINDIR})
  set(tw_usage_manual_dir ${CMAKE_INSTALL_DATADIR}/tarnwick)
endif()
install(TARGETS ${tw_console_programs} RUNTIME DESTINATION ${tw_program_dir})
install(FILES ${TW_BIN_DIR}/Zuva.doc DESTINATION ${tw_usage_manual_dir})
if(WIN32)
  # The licence beside the programs, under a name that Windows opens as text.
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()

if(WIN32)
  # The installer (NSIS) and the zip of the same folder, into package/ of the build
  # folder. The user manual comes from the Linux build: TW_PACKAGE_PDF names it.
  find_program(TW_MAKENSIS makensis)
  set(TW_PACKAGE_PDF "" CACHE FILEPATH
      "Tarnwick.pdf of the Linux build, for the Windows installer and zip")
  get_property(tw_art_dir GLOBAL PROPERTY TW_SIFTGUIDE_ART_DIR)
  add_custom_target(windows_package
    COMMAND ${CMAKE_COMMAND}
            -DTW_BUILD_DIR=${CMAKE_BINARY_DIR}
            -DTW_OUTPUT_DIR=${CMAKE_BINARY_DIR}/package
            -DTW_VERSION=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
            -DTW_PDF=${TW_PACKAGE_PDF}
            -DTW_MAKENSIS=${TW_MAKENSIS}
            -DTW_NSIS_SCRIPT=${CMAKE_SOURCE_DIR}/packaging/windows/tarnwick.nsi
            -DTW_ICON=${tw_art_dir}/siftguide.ico
            -P ${CMAKE_SOURCE_DIR}/packaging/windows/make-package.cmake
    COMMENT "Making the Windows installer and zip"
    VERBATIM)
  add_dependencies(windows_package ${tw_console_programs} manual)
  return()
endif()

# The Debian package: `cpack` in the build folder writes package/tarnwick_<version>_<arch>.deb.
# Its dependencies are found by dpkg-shlibdeps from the programs' libraries (Qt 6 for
# Siftguide); the font and the terminal that the wizard uses are recommended.
set(TW_PACKAGE_MAINTAINER "Tarnwick developers <tarnwick@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
# The package's copyright file (machine-readable form, the MIT licence of LICENSE)
# and its changelog, as Debian's policy wants them in share/doc/tarnwick.
include(${CMAKE_SOURCE_DIR}/packaging/debian/docs.cmake)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sort and merge record files too large for memory")
# The long description; CPack puts the summary line before it.
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick sorts CSV files (Rowsift) and text files by fixed-column keys
(Linesift) that may be larger than memory, exactly and without losing a
record, and merges sorted files (Rowweave, Lineweave). Files are Shift_JIS,
UTF-16 or UTF-8 with a mark; messages are Japanese. Siftguide is a Qt wizard
that composes the sort command lines.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own translations: the file choosers and edit menus of Siftguide in Japanese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xterm | x-terminal-emulator")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
