# The skinned window base, a library of its own so that the windows and the
# tests can link it. Included from app/CMakeLists.txt; the tests and
# benchmarks include it too when they are configured without it.
if(NOT TARGET skinform)
  add_library(skinform STATIC ${PROJECT_SOURCE_DIR}/app/uSkinForm.cpp)
  target_link_libraries(skinform PUBLIC platform_gui)
endif()
