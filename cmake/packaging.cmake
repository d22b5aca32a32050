# Install layout and the Debian package: `cmake --install BUILD --prefix DIR`
# or, in the build folder, `cpack -G DEB`.

configure_file(doc/korvada.1.in korvada.1 @ONLY)

# The man page and the changelog go out compressed the way Debian wants
# (gzip -9n: no name or time stamp, so the bytes do not depend on the build).
file(STRINGS cmake/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^korvada \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not begin with an entry "
    "for version ${PROJECT_VERSION}: ${changelog_head}")
endif()
find_program(KORVADA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT korvada.1.gz
  COMMAND ${KORVADA_GZIP} -9n -c korvada.1 > korvada.1.gz
  DEPENDS ${PROJECT_BINARY_DIR}/korvada.1 VERBATIM)
add_custom_command(OUTPUT changelog.gz
  COMMAND ${KORVADA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
          > changelog.gz
  DEPENDS cmake/debian/changelog VERBATIM)
add_custom_target(compressed_docs ALL
  DEPENDS ${PROJECT_BINARY_DIR}/korvada.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

install(TARGETS korvada RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/korvada.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md doc/formats.md cmake/debian/copyright
              ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example service and cron line name the binary where it is installed.
# Written into the build folder for a look, and again when installing, for
# the prefix installed to (cmake --install --prefix, /usr in the package).
foreach(example korvada.service korvada.cron)
  configure_file(contrib/${example}.in ${example} @ONLY)
  install(CODE "
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
      set(CMAKE_INSTALL_FULL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    endif()
    set(example \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples/${example}\")
    message(STATUS \"Installing: \${example}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/contrib/${example}.in\" \"\${example}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${example}\")")
endforeach()
install(FILES contrib/korvada.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES contrib/korvada.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME korvada)

set(KORVADA_PACKAGE_CONTACT "KORVADA maintainers <korvada@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvada)
set(CPACK_PACKAGE_CONTACT "${KORVADA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# CPack puts the summary first and indents these lines as Debian wants.
set(CPACK_PACKAGE_DESCRIPTION "\
KORVADA reads directories of amateur-radio DX bulletins (plain text files),
finds every word shaped like a callsign and the words DXCC, DXAC and QSL,
and writes one callsign reference database for a DX-cluster node: an INDEX
record, then one record per keyword holding every paragraph that mentions
it.

It is a batch tool, meant to run by hand or from cron or a systemd timer;
it does nothing while the database is newer than every bulletin.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  # The toolchain file names the Debian architecture; the Depends line comes
  # from the target's libraries (cmake/cross-depends.cmake.in).
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(WARNING "The toolchain file sets no "
      "CPACK_DEBIAN_PACKAGE_ARCHITECTURE: cpack -G DEB would label the "
      "package with the build machine's architecture")
  endif()
  set(KORVADA_CROSS_LIBRARY_DIRS)
  foreach(library libc.so.6 libstdc++.so.6 libgcc_s.so.1)
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}")
      get_filename_component(dir "${path}" DIRECTORY)
      get_filename_component(dir "${dir}" REALPATH)
      list(APPEND KORVADA_CROSS_LIBRARY_DIRS "${dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES KORVADA_CROSS_LIBRARY_DIRS)
  string(REGEX MATCH "^[0-9]+" KORVADA_CROSS_GCC_MAJOR
         "${CMAKE_CXX_COMPILER_VERSION}")
  set(KORVADA_CROSS_BINARY "$<TARGET_FILE:korvada>")
  configure_file(cmake/cross-depends.cmake.in cross-depends.cmake.gen @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/cross-depends.cmake
       INPUT ${PROJECT_BINARY_DIR}/cross-depends.cmake.gen)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cross-depends.cmake)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
