# vorl_add_pass(NAME SOURCES file... [VERSION text])
#
# Builds a simple-form pass twice from the same sources:
#   NAME     a stand-alone program, "NAME infile [outfile]", like vorl-simple
#            with the pass's do_procedure (or, without one, its passes
#            registered with VORL_REGISTER_PASS, run in turn);
#   NAME.so  a module for "vorl-opt -load NAME.so -pass NAME" (or -pass with
#            the registered names).
# The module links none of the libraries: it takes them from vorl-opt when
# loaded, so that it shares the one string table, annotation registry,
# machine registers and file set with the driver and every other module.
# VERSION (default: the project's version) is what the program's -version
# and the files it writes record.
set(_VORL_PASS_VERSION_SOURCE ${CMAKE_CURRENT_LIST_DIR}/pass_version.cc.in)

function(vorl_add_pass name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION" "SOURCES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "vorl_add_pass(${name}): no SOURCES given")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vorl_add_pass(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(VORL_PASS_NAME ${name})
  set(VORL_PASS_VERSION "${arg_VERSION}")
  if(VORL_PASS_VERSION STREQUAL "")
    set(VORL_PASS_VERSION "${PROJECT_VERSION}")
  endif()
  if(VORL_PASS_VERSION STREQUAL "")
    set(VORL_PASS_VERSION "unknown")
  endif()
  set(version_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.cc)
  configure_file(${_VORL_PASS_VERSION_SOURCE} ${version_source} @ONLY)

  add_executable(${name} ${arg_SOURCES} ${version_source})
  target_link_libraries(${name} PRIVATE vorl::pass_main)

  add_library(${name}_module MODULE ${arg_SOURCES})
  target_link_libraries(${name}_module PRIVATE vorl::headers)
  set_target_properties(${name}_module PROPERTIES OUTPUT_NAME ${name} PREFIX "")
endfunction()
