# Install layout: `cmake --install BUILD [--prefix DIR]`. The Debian
# packages are made from debian/ by dpkg-buildpackage, which installs
# through these same rules.

# debian/changelog and debian/copyright are the project's only changelog
# and copyright; the version here and the licence in LICENSE must agree
# with them.
file(STRINGS debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^korvada \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog does not begin with an entry for "
    "version ${PROJECT_VERSION}: ${changelog_head}")
endif()
# The release date of the man page is the top entry's.
file(STRINGS debian/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES
   "  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog: no date in ${changelog_trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
string(LENGTH "${day}" length)
if(length EQUAL 1)
  set(day "0${day}")
endif()
if(month LESS 10)
  set(month "0${month}")
endif()
set(KORVADA_RELEASE_DATE "${year}-${month}-${day}")

# LICENSE is the copyright line and the licence text of debian/copyright's
# Expat paragraph, which Debian's format indents and writes blank lines of
# as " .".
file(READ debian/copyright copyright)
file(READ LICENSE license)
if(NOT copyright MATCHES "\nCopyright: ([^\n]*)\n")
  message(FATAL_ERROR "debian/copyright has no Copyright line")
endif()
set(holders "${CMAKE_MATCH_1}")
string(FIND "${license}" "Copyright (c) ${holders}\n\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "LICENSE does not begin with debian/copyright's "
    "copyright line, as \"Copyright (c) ${holders}\"")
endif()
string(REGEX REPLACE "^Copyright [^\n]*\n\n" "" license_text "${license}")
if(NOT copyright MATCHES "\n\nLicense: Expat\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "debian/copyright has no License: Expat paragraph")
endif()
string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" copyright_text
       "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" copyright_text "${copyright_text}")
if(NOT copyright_text STREQUAL license_text)
  message(FATAL_ERROR "The licence in LICENSE and in debian/copyright "
    "differ")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             debian/changelog debian/copyright LICENSE)

configure_file(doc/korvada.1.in korvada.1 @ONLY)

# Installing needs no build step but the tool's: the man page is made when
# configuring, and what goes out compressed is compressed when installing.
install(CODE "
  if(NOT EXISTS \"$<TARGET_FILE:korvada>\")
    message(FATAL_ERROR \"$<TARGET_FILE:korvada> is not built; nothing was \"
      \"installed. Build it first: cmake --build ${PROJECT_BINARY_DIR} \"
      \"--target korvada\")
  endif()")
install(TARGETS korvada RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Installs SOURCE compressed as DESTINATION/NAME the way Debian wants it
# (gzip -9n: no name or time stamp, so the bytes do not depend on the build).
find_program(KORVADA_GZIP gzip REQUIRED)
function(korvada_install_gzipped source destination name)
  install(CODE "
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
    if(IS_ABSOLUTE \"${destination}\")
      set(target \"\$ENV{DESTDIR}${destination}/${name}\")
    endif()
    message(STATUS \"Installing: \${target}\")
    get_filename_component(directory \"\${target}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${directory}\")
    execute_process(COMMAND \"${KORVADA_GZIP}\" -9n -c \"${source}\"
                    OUTPUT_FILE \"\${target}\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"gzip ${source}: \${status}\")
    endif()
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}\")")
endfunction()
korvada_install_gzipped(${PROJECT_BINARY_DIR}/korvada.1
                        ${CMAKE_INSTALL_MANDIR}/man1 korvada.1.gz)
korvada_install_gzipped(${PROJECT_SOURCE_DIR}/debian/changelog
                        ${CMAKE_INSTALL_DOCDIR} changelog.gz)
install(FILES README.md doc/formats.md debian/copyright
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
