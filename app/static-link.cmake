# The static link of the program users start (the build in build/static/,
# INSTALLER_STATIC_APP): our Qt with the platform plugins it may need
# (imported here, as a static Qt does not find plugins at run time), the
# C++ and gcc run-times, and the .a of every library Qt and we use. Only the
# C library stays shared; libdbus is opened at run time, for accessibility.

# What Qt's package files leave out of a static link: the libraries the
# xcb, fontconfig and freetype archives need in turn (xcb-image's need for
# xcb-util among them), which only their shared objects name.
set(static_system_libraries
  xcb-cursor xcb-icccm xcb-image xcb-keysyms xcb-randr xcb-render-util xcb-render xcb-shape
  xcb-shm xcb-sync xcb-xfixes xcb-xinerama xcb-xinput xcb-xkb xcb-util xcb Xau Xdmcp bsd md
  fontconfig expat freetype png16 brotlidec brotlicommon bz2 z ffi)

function(link_statically target)
  set(archives)
  foreach(name ${static_system_libraries})
    find_library(static_${name} NAMES lib${name}.a REQUIRED)
    list(APPEND archives ${static_${name}})
  endforeach()
  # Every window system the installer may meet: X11, Wayland (with its
  # shells and the decoration Qt draws where the compositor draws none),
  # and offscreen for the tests; the compose and IBus input methods.
  qt_import_plugins(${target}
    INCLUDE_BY_TYPE platforms Qt6::QXcbIntegrationPlugin Qt6::QWaylandIntegrationPlugin
      Qt6::QOffscreenIntegrationPlugin
    INCLUDE_BY_TYPE platforminputcontexts Qt6::QComposePlatformInputContextPlugin
      Qt6::QIbusPlatformInputContextPlugin
    INCLUDE_BY_TYPE wayland-shell-integration Qt6::QWaylandXdgShellIntegrationPlugin
      Qt6::QWaylandWlShellIntegrationPlugin
    INCLUDE_BY_TYPE wayland-decoration-client Qt6::QWaylandBradientDecorationPlugin
    EXCLUDE_BY_TYPE imageformats)
  # Last on the link line, after Qt's plugins and modules, which need them.
  list(JOIN archives " " archives)
  set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--start-group ${archives} -Wl,--end-group" PARENT_SCOPE)
  # The linker's map names every archive a part was taken from: the list of
  # what is linked in (deps/third-party.sh) is made from it.
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:--as-needed
    LINKER:-Map=$<TARGET_FILE:${target}>.map)
endfunction()
