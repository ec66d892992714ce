# Where scripts/setup keeps the dependencies it builds: the environment's
# VORANEX_DEPS when it is set (the variable scripts/setup reads), else the
# VORANEX_DEPS_DIR cache entry, which starts as .deps in the checkout. A
# relative VORANEX_DEPS is taken from the checkout's root, as scripts/setup
# takes it. Included by CMakeLists.txt and by the toolchain files, so the
# build and the cross toolchains agree.
get_filename_component(_vx_checkout "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT "$ENV{VORANEX_DEPS}" STREQUAL "")
  get_filename_component(_vx_deps "$ENV{VORANEX_DEPS}" ABSOLUTE BASE_DIR "${_vx_checkout}")
  set(VORANEX_DEPS_DIR "${_vx_deps}" CACHE PATH "Where scripts/setup keeps the built dependencies" FORCE)
else()
  set(VORANEX_DEPS_DIR "${_vx_checkout}/.deps" CACHE PATH "Where scripts/setup keeps the built dependencies")
endif()
