# The documented-API check as tests: over the plug-in's sources, and over a
# demonstration file that reaches for the stand-in's own helpers and must be
# refused (with its control twin, which must pass). The compiler builds for
# this machine, so a cross build leaves the check to the native one.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
set(_check ${CMAKE_CURRENT_LIST_DIR}/documented_api.cmake)
set(_sdk ${CMAKE_CURRENT_LIST_DIR}/..)
file(GLOB _plugin_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/source/*.cpp
     ${PROJECT_SOURCE_DIR}/source/*.h)
set(_includes "${PROJECT_SOURCE_DIR}/source;${PROJECT_SOURCE_DIR}/res")

function(_vapora_api_check name sources)
  string(REPLACE ";" "\\;" sources "${sources}")
  string(REPLACE ";" "\\;" includes "${_includes}")
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DSDK=${_sdk}
                   -DINCLUDES=${includes} -DSOURCES=${sources} -P ${_check})
endfunction()

_vapora_api_check(DocumentedApi.PluginSourcesUseOnlyTheDocumentedSdk "${_plugin_sources}")
_vapora_api_check(DocumentedApi.TheControlCasePasses ${CMAKE_CURRENT_LIST_DIR}/documented_only.cpp)
_vapora_api_check(DocumentedApi.AStandInNameIsRefused
                  ${CMAKE_CURRENT_LIST_DIR}/reaches_for_standin.cpp)
# Refused for the right reasons: each include of the stand-in's headers (two in
# angle brackets, one by a relative path) and the compiler's marker message on
# both lines that reach for its helpers.
set_tests_properties(DocumentedApi.AStandInNameIsRefused PROPERTIES PASS_REGULAR_EXPRESSION
  "reaches_for_standin.cpp:3: includes host_abi.h, which is no documented SDK header.*reaches_for_standin.cpp:4: includes standin/standin.h, which is no documented SDK header.*reaches_for_standin.cpp:6: includes [.][.]/abi/host_abi.h, which is no documented SDK header.*reaches_for_standin.cpp:13:[0-9]+: error: [^\n]*deprecated: stand-in only.*reaches_for_standin.cpp:14:[0-9]+: error: [^\n]*deprecated: stand-in only")
# The stand-in is no laxer than the reference: each form it once allowed is
# refused on its own line, and the honest forms beside them compile.
_vapora_api_check(DocumentedApi.TheLaxerFormsAreRefused ${CMAKE_CURRENT_LIST_DIR}/laxer_forms.cpp)
set_tests_properties(DocumentedApi.TheLaxerFormsAreRefused PROPERTIES
  PASS_REGULAR_EXPRESSION
  "laxer_forms.cpp:8:[0-9]+: error.*laxer_forms.cpp:11:[0-9]+: error.*laxer_forms.cpp:14:[0-9]+: error.*laxer_forms.cpp:17:[0-9]+: error.*laxer_forms.cpp:20:[0-9]+: error"
  FAIL_REGULAR_EXPRESSION "laxer_forms.cpp:(2[1-9]|[3-9][0-9]):[0-9]+: error")
