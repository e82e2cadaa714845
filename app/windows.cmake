# The Windows build's installer while it has no windows: the command line
# alone (InstallerConsole.cpp), a console program, so that a console's
# output and exit codes come through as on Linux.

# The install without windows, display or music.
add_library(unattended STATIC Unattended.cpp)
target_link_libraries(unattended PUBLIC command_line installation support_files platform_core)

add_executable(installer-app InstallerConsole.cpp)
target_link_libraries(installer-app PRIVATE unattended)
strip_debug_info(installer-app installer-app.exe)

# What the Linux build makes and a Windows installer carries or is packed
# with: the payload tool, the skin, the module, the configuration, the
# button face and the demo release's content (the same bytes for both).
set(INSTALLER_HOST_BUILD "" CACHE PATH "The Linux build folder whose payload tool and resources the Windows installers are packed with")
if(NOT INSTALLER_HOST_BUILD)
  message(STATUS "INSTALLER_HOST_BUILD not set: the Windows installers are not packed")
  return()
endif()
set(host_tool ${INSTALLER_HOST_BUILD}/installer-files)
set(host_support ${INSTALLER_HOST_BUILD}/support)
set(host_button_face ${INSTALLER_HOST_BUILD}/resources/ButtonFace.bmp)

# The files the installer carries, in the order the Linux one stores them.
set(INSTALLER_SUPPORT_FILES
  ${SUPPORT_FILES_DIR}/bass.dll
  ${host_support}/MainBack.JPG
  ${SUPPORT_FILES_DIR}/UnRAR.dll
  ${host_support}/Freaky1.xm
  ${SUPPORT_FILES_DIR}/UNACEV2.DLL
  ${host_support}/installer.ini)

set(INSTALLER_BASE ${CMAKE_BINARY_DIR}/installer-base.exe)
add_custom_command(
  OUTPUT ${INSTALLER_BASE}
  COMMAND ${host_tool} create $<TARGET_FILE:installer-app> ${INSTALLER_SUPPORT_FILES}
          -o ${CMAKE_BINARY_DIR}/installer-base.unskinned.exe
  COMMAND ${host_tool} set ${CMAKE_BINARY_DIR}/installer-base.unskinned.exe btnInstall Bitmap ${host_button_face}
          -o ${INSTALLER_BASE}
  COMMAND ${CMAKE_COMMAND} -E rm ${CMAKE_BINARY_DIR}/installer-base.unskinned.exe
  DEPENDS installer-app ${host_tool} ${INSTALLER_SUPPORT_FILES} ${host_button_face}
  COMMENT "Packing the support files into the Windows base installer"
  VERBATIM)
add_custom_target(installer_base ALL DEPENDS ${INSTALLER_BASE})
add_dependencies(installer_base bass_library unrar_library ace_library)

# The demo releases: the Linux build's, their installer.ini and release
# files carried over into the Windows base byte for byte, so that both
# install exactly the same thing.
function(build_windows_demo target output linux_installer)
  add_custom_command(
    OUTPUT ${output}
    COMMAND bash ${PROJECT_SOURCE_DIR}/resources/demo/windows-release.sh ${host_tool} ${linux_installer}
            ${INSTALLER_BASE} ${output}
    DEPENDS ${host_tool} ${INSTALLER_BASE} ${linux_installer} ${PROJECT_SOURCE_DIR}/resources/demo/windows-release.sh
    COMMENT "Packing the demo release into ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  add_dependencies(${target} installer_base)
endfunction()
build_windows_demo(installer ${CMAKE_BINARY_DIR}/installer.exe ${INSTALLER_HOST_BUILD}/installer)
build_windows_demo(installer_ace ${CMAKE_BINARY_DIR}/installer-ace.exe ${INSTALLER_HOST_BUILD}/installer-ace)
