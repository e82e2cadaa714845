# libarchive for the RAR library: built from Debian's source package by
# deps/libarchive.sh (once per user, cached) and linked statically into
# UnRAR.dll. The system's libarchive plays no part.
#   LIBARCHIVE_HOST         configure host triple of a cross build (empty: this machine)
#   LIBARCHIVE_ZLIB_PREFIX  zlib built for that host
# The fuzz build (INSTALLER_FUZZ) takes the copy built with the sanitizers
# and libFuzzer's coverage.
# Defines the target libarchive_rar, LIBARCHIVE_DEBIAN_VERSION and
# LIBARCHIVE_SOURCE (the unpacked source, for its copyright file).
set(LIBARCHIVE_HOST "" CACHE STRING "Host triple to build libarchive for (empty: native)")
set(LIBARCHIVE_ZLIB_PREFIX "" CACHE PATH "zlib prefix for a cross-built libarchive")
set(libarchive_recipe ${CMAKE_CURRENT_LIST_DIR}/libarchive.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${libarchive_recipe} ${CMAKE_CURRENT_LIST_DIR}/source-package.sh)
set(libarchive_flavour plain)
if(INSTALLER_FUZZ)
  set(libarchive_flavour fuzz)
endif()
execute_process(
  COMMAND bash -c "set -e; . \"$1\"; if [ \"$4\" = fuzz ]; then libarchive_fuzz_prefix; else libarchive_prefix \"$2\" \"$3\"; fi
                   echo \"$libarchive_version\"
                   source_package libarchive \"$libarchive_version\" \"$libarchive_suite\""
          libarchive ${libarchive_recipe} "${LIBARCHIVE_HOST}" "${LIBARCHIVE_ZLIB_PREFIX}" "${libarchive_flavour}"
  OUTPUT_VARIABLE libarchive_out
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE libarchive_rc)
if(NOT libarchive_rc EQUAL 0)
  message(FATAL_ERROR "libarchive could not be built (see the messages above); deps/libarchive.sh builds it")
endif()
string(REPLACE "\n" ";" libarchive_out "${libarchive_out}")
list(GET libarchive_out 0 LIBARCHIVE_PREFIX)
list(GET libarchive_out 1 LIBARCHIVE_DEBIAN_VERSION)
list(GET libarchive_out 2 LIBARCHIVE_SOURCE)
message(STATUS "libarchive ${LIBARCHIVE_DEBIAN_VERSION} (RAR readers only): ${LIBARCHIVE_PREFIX}")

if(LIBARCHIVE_ZLIB_PREFIX)
  find_library(libarchive_zlib NAMES z zlib PATHS ${LIBARCHIVE_ZLIB_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
else()
  find_package(ZLIB REQUIRED)
  set(libarchive_zlib ZLIB::ZLIB)
endif()
add_library(libarchive_rar STATIC IMPORTED GLOBAL)
set_target_properties(libarchive_rar PROPERTIES
  IMPORTED_LOCATION ${LIBARCHIVE_PREFIX}/lib/libarchive.a
  INTERFACE_INCLUDE_DIRECTORIES ${LIBARCHIVE_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC
  INTERFACE_LINK_LIBRARIES ${libarchive_zlib})
