# What the run-time holds is worked out from what the application really
# loads (ldd over the program, the support libraries and the Qt plugins it
# uses), judged against one reviewed list; a library that is neither bundled
# nor left to the host fails the build.
set(INSTALLER_RUN_TIME_LEVEL 19 CACHE STRING "zstd level of the installer's run-time")
set(RUN_TIME_DIR ${CMAKE_BINARY_DIR}/run-time)
set(RUN_TIME_LIST ${CMAKE_CURRENT_LIST_DIR}/run-time-libraries.txt)
set(RUN_TIME_ENTRIES ${RUN_TIME_DIR}/entries)
# What we build from source packages and link in (deps/libarchive.cmake).
set(LINKED_IN_LIST ${CMAKE_BINARY_DIR}/linked-in.txt)
file(WRITE ${LINKED_IN_LIST}.new
  "libarchive|${LIBARCHIVE_DEBIAN_VERSION}|UnRAR.dll|${LIBARCHIVE_SOURCE}/debian/copyright\n")
file(COPY_FILE ${LINKED_IN_LIST}.new ${LINKED_IN_LIST} ONLY_IF_DIFFERENT)
set(QT_PLUGINS_DIR ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})

# The bare program: the loader followed by the run-time, which holds the
# application (built in app/).
function(add_run_time_program output app)
  add_custom_command(
    OUTPUT ${RUN_TIME_ENTRIES}
    COMMAND bash ${PROJECT_SOURCE_DIR}/loader/collect-run-time.sh ${RUN_TIME_LIST} $<TARGET_FILE:${app}>
            ${QT_PLUGINS_DIR} ${RUN_TIME_DIR} ${ARGN}
    COMMAND bash ${PROJECT_SOURCE_DIR}/loader/third-party.sh ${RUN_TIME_DIR}/bundled-files
            ${CMAKE_BINARY_DIR}/THIRD-PARTY.md ${LINKED_IN_LIST}
    DEPENDS ${app} ${RUN_TIME_LIST} ${PROJECT_SOURCE_DIR}/loader/collect-run-time.sh
            ${PROJECT_SOURCE_DIR}/loader/third-party.sh ${LINKED_IN_LIST} ${ARGN}
    COMMENT "Working out the installer's run-time and its licences"
    VERBATIM)
  add_custom_command(
    OUTPUT ${output}
    COMMAND make-run-time $<TARGET_FILE:installer-loader> ${RUN_TIME_ENTRIES} ${INSTALLER_RUN_TIME_LEVEL} ${output}
    DEPENDS installer-loader make-run-time ${RUN_TIME_ENTRIES}
    COMMENT "Packing the loader and the run-time"
    VERBATIM)
endfunction()
