# What is installed beside the program (`cmake --install` and the Debian package alike): the
# manual page gzipped, and the documentation folder with the README, the copyright file made from
# LICENSE, the Debian changelog, an example VEXA.CNF and the example scripts of the README. Then
# the Debian package (`cpack`), which Debian's checker (lintian) passes clean.

set(VEXA_DOC_BUILD ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${VEXA_DOC_BUILD}/examples)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md
             ${CMAKE_SOURCE_DIR}/packaging/changelog)

# The manual page and the changelog, compressed as Debian wants them: most compression, and no
# name or time stamp in the gzip header, so the same source gives the same bytes.
find_program(VEXA_GZIP gzip REQUIRED)
foreach(pair "docs/vexa.1:vexa.1" "packaging/changelog:changelog.Debian")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  add_custom_command(OUTPUT ${VEXA_DOC_BUILD}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source}
                             ${VEXA_DOC_BUILD}/${name}
                     COMMAND ${VEXA_GZIP} -9nf ${VEXA_DOC_BUILD}/${name}
                     DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND VEXA_COMPRESSED ${VEXA_DOC_BUILD}/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${VEXA_COMPRESSED})

# The package's version is the one of the changelog's latest entry: the project's version and
# the Debian revision.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog VEXA_CHANGELOG_TOP LIMIT_COUNT 1)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
if(NOT VEXA_CHANGELOG_TOP MATCHES "^vexa \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for "
                      "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}: add one")
endif()

# The copyright file in Debian's machine-readable form, made from LICENSE: its copyright line, and
# its text (Debian calls the MIT licence "Expat") with blank lines as " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE VEXA_LICENSE_COPYRIGHT REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" VEXA_LICENSE_COPYRIGHT "${VEXA_LICENSE_COPYRIGHT}")
file(READ ${CMAKE_SOURCE_DIR}/LICENSE VEXA_LICENSE_TEXT)
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" VEXA_LICENSE_TEXT "${VEXA_LICENSE_TEXT}")
string(REGEX REPLACE "\n+$" "" VEXA_LICENSE_TEXT "${VEXA_LICENSE_TEXT}")
string(REPLACE "\n\n" "\n.\n" VEXA_LICENSE_TEXT "${VEXA_LICENSE_TEXT}")
string(REPLACE "\n" "\n " VEXA_LICENSE_TEXT "${VEXA_LICENSE_TEXT}")
file(WRITE ${VEXA_DOC_BUILD}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: vexa\n"
     "Upstream-Contact: VEXA developers <${VEXA_BUG_ADDRESS}>\n"
     "\n"
     "Files: *\n"
     "Copyright: ${VEXA_LICENSE_COPYRIGHT}\n"
     "License: Expat\n"
     " ${VEXA_LICENSE_TEXT}\n")

# The README's example scripts (its sh blocks that begin with "#!/bin/sh"), each under the first
# name.sh it mentions, so the shipped scripts are always the ones the README shows. Semicolons
# stand aside while the blocks are a CMake list.
file(READ ${CMAKE_SOURCE_DIR}/README.md VEXA_README)
string(REPLACE ";" "<semicolon>" VEXA_README "${VEXA_README}")
string(REGEX MATCHALL "```sh\n#!/bin/sh\n[^`]*```" VEXA_README_SCRIPTS "${VEXA_README}")
set(VEXA_EXAMPLE_SCRIPTS)
foreach(block IN LISTS VEXA_README_SCRIPTS)
  string(REGEX MATCH "[A-Za-z0-9_-]+\\.sh" name "${block}")
  string(REGEX REPLACE "^```sh\n" "" block "${block}")
  string(REGEX REPLACE "```$" "" block "${block}")
  string(REPLACE "<semicolon>" ";" block "${block}")
  file(WRITE ${VEXA_DOC_BUILD}/examples/${name} "${block}")
  list(APPEND VEXA_EXAMPLE_SCRIPTS ${VEXA_DOC_BUILD}/examples/${name})
endforeach()

install(FILES ${VEXA_DOC_BUILD}/vexa.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${VEXA_DOC_BUILD}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Only the package gets the Debian changelog and the note for lintian (the component "deb", which
# a plain `cmake --install` leaves out).
install(FILES ${VEXA_DOC_BUILD}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME vexa
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/examples/VEXA.CNF ${VEXA_EXAMPLE_SCRIPTS}
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};vexa;ALL;/" "${CMAKE_BINARY_DIR};vexa;deb;/")
set(CPACK_PACKAGE_NAME vexa)
set(CPACK_PACKAGE_VENDOR "The VEXA developers")
set(CPACK_PACKAGE_CONTACT "VEXA developers <${VEXA_BUG_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reports and caller services for a GT bulletin-board system")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VEXA is run by the batch files of a GT bulletin-board system, before or\n"
    "after a caller's visit or as a door while the caller is on line, and by\n"
    "the sysop at a shell. It reads the BBS's files and writes coloured reports\n"
    "to the caller's line: the recent visitors and the call log's totals, the\n"
    "netmail sessions with a summary per system, the message areas with unread\n"
    "personal mail, and the mail waiting to go out. It verifies a caller's\n"
    "telephone number, changes passwords, opens a split-screen chat between\n"
    "sysop and caller and writes DOOR.SYS for the next door, and it ends with an\n"
    "exit code that batch files test.\n"
    "\n"
    "The BBS's files keep their DOS paths: a DOS drive stands for a host\n"
    "directory, and names are matched ignoring case, so VEXA works beside a BBS\n"
    "in a DOS emulator as well as on a native one.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries' versions as the binary needs them, where Debian's tool for that is at hand.
find_program(VEXA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VEXA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  if(VEXA_STATIC_CXX_RUNTIME)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  endif()
endif()
include(CPack)
