# The Debian package's documents in share/doc/tarnwick, made at configure time:
#   copyright      the machine-readable copyright file, with the MIT licence text of
#                  LICENSE (so that the two cannot differ)
#   changelog.gz   the package's changelog in Debian's format, compressed as Debian's
#                  policy asks (gzip -9n: no name and no time stamp in it)
# Included by cmake/packaging.cmake after TW_PACKAGE_MAINTAINER is set.
set(tw_debian_docs ${CMAKE_BINARY_DIR}/debian-docs)
file(MAKE_DIRECTORY ${tw_debian_docs})

# The licence text as a copyright file's paragraph: each line indented by one space,
# an empty line written as " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE tw_license_lines)
set(tw_license_text "")
foreach(line IN LISTS tw_license_lines)
  if(line STREQUAL "")
    string(APPEND tw_license_text " .\n")
  else()
    string(APPEND tw_license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${tw_debian_docs}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tarnwick
Upstream-Contact: ${TW_PACKAGE_MAINTAINER}

Files: *
Copyright: 2026 The Tarnwick developers
License: Expat

License: Expat
${tw_license_text}")

# One entry per release, newest first; CHANGELOG.md in the source folder tells more.
file(WRITE ${tw_debian_docs}/changelog
"tarnwick (${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}) unstable; urgency=medium

  * First release: Rowsift, Rowweave, Linesift, Lineweave and the wizard
    Siftguide, with the user manual Tarnwick.pdf and the usage manual Zuva.doc.
  * Licensed under the MIT licence.

 -- ${TW_PACKAGE_MAINTAINER}  Thu, 17 Dec 2026 00:00:00 +0000
")
execute_process(COMMAND gzip -9nf ${tw_debian_docs}/changelog RESULT_VARIABLE tw_gzip_failed)
if(tw_gzip_failed)
  message(FATAL_ERROR "gzip of ${tw_debian_docs}/changelog failed")
endif()
install(FILES ${tw_debian_docs}/copyright ${tw_debian_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)
