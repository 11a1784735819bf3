# install.cmake: what `cmake --install build --prefix P` puts under P, and
# the packages made of it.
#
#   P/bin                      the tools (vorl-simple, vorl-opt, vorl-cfg, vorl-cc,
#                              vorl-dump, vorl-to-c)
#   P/share/vorl/run.py        the round-trip harness (tests/run/run.py)
#   P/share/vorl/python        simple_list.py and the example filters
#   P/include/vorl/{vorl,simple,pass}/*.h
#                              the headers, included as in the source tree
#                              ("vorl/vorl.h", "simple/simple.h")
#   P/LIB/libvorl.a, libsimple.a, libvorlpass.a, libvorlpass_main.a
#   P/LIB/cmake/vorl           the CMake package: find_package(vorl CONFIG)
#                              gives vorl::vorl, vorl::simple, vorl::pass,
#                              vorl::pass_main, vorl::headers and
#                              vorl_add_pass (cmake/VorlPass.cmake)
#   P/LIB/pkgconfig/vorl.pc    the same for make: --cflags for a module,
#                              --libs for a stand-alone pass
#
# `cpack -G DEB` in the build folder makes a Debian package of it (under
# /usr). The package carries no state: the libraries are archives, and a
# pass module takes them from vorl-opt.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORL_INSTALLED_TOOLS vorl-simple vorl-opt vorl-dump vorl-to-c vorl-cfg)
if(TARGET vorl-cc)
  list(APPEND VORL_INSTALLED_TOOLS vorl-cc)
  # clang's libraries live outside the loader's folders on some hosts: the
  # installed program keeps the path it was linked with.
  set_target_properties(vorl-cc PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
endif()
install(TARGETS ${VORL_INSTALLED_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The round-trip harness, which takes the tools from P/bin when run there.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tests/run/run.py DESTINATION share/vorl)
# Passes in Python for vorl-opt -filter: the helper module and the examples
# beside it, so that "python3 P/share/vorl/python/dce.py" finds the helper.
install(FILES ${PROJECT_SOURCE_DIR}/examples/passes/python/simple_list.py
  ${PROJECT_SOURCE_DIR}/examples/passes/python/dce.py
  ${PROJECT_SOURCE_DIR}/examples/passes/python/fold.py
  DESTINATION share/vorl/python)

install(TARGETS vorl_headers vorl simple vorlpass vorlpass_main EXPORT vorl-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(dir vorl simple pass)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION include/vorl/${dir}
    FILES_MATCHING PATTERN "*.h")
endforeach()

set(VORL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorl)
install(EXPORT vorl-targets NAMESPACE vorl:: DESTINATION ${VORL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vorl-config.cmake.in
  ${PROJECT_BINARY_DIR}/vorl-config.cmake INSTALL_DESTINATION ${VORL_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vorl-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vorl-config.cmake
  ${PROJECT_BINARY_DIR}/vorl-config-version.cmake
  ${CMAKE_CURRENT_LIST_DIR}/VorlPass.cmake ${CMAKE_CURRENT_LIST_DIR}/pass_version.cc.in
  DESTINATION ${VORL_CMAKE_DIR})

# The pkg-config file finds the prefix from where it lies, so that it stays
# right when the tree is installed with another --prefix than configured.
set(VORL_PC_PREFIX "\${pcfiledir}")
string(REPLACE "/" ";" vorl_pc_depth "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
foreach(part IN LISTS vorl_pc_depth)
  string(APPEND VORL_PC_PREFIX "/..")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorl.pc.in ${PROJECT_BINARY_DIR}/vorl.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorl.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_PACKAGE_NAME vorl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "VORL compiler IR toolkit: libraries, simple form, pass driver and tools")
set(CPACK_PACKAGE_CONTACT "VORL toolkit maintainers <vorl@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# vorl-cc needs clang's C++ library at run time; the driver's archives are
# for g++.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libclang-cpp14, g++, cmake")
include(CPack)
