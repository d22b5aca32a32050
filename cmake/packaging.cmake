# Install layout: `cmake --install BUILD --prefix DIR`.

configure_file(doc/korvada.1.in korvada.1 @ONLY)

install(TARGETS korvada RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/korvada.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md doc/formats.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES contrib/korvada.cron contrib/korvada.service
              contrib/korvada.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES contrib/korvada.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME korvada)
