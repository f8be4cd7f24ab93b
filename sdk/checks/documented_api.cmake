# Checks that plug-in code uses only the host SDK's documented API, as the
# stand-in SDK offers it: run as cmake -P with
#   COMPILER   the C++ compiler
#   SDK        the stand-in SDK's folder (sdk/)
#   INCLUDES   ;-separated folders of the plug-in's own headers
#   SOURCES    ;-separated files to check
# Each file must
#   - compile without a VAPORA_STANDIN_ONLY diagnostic: nothing of the
#     stand-in's own namespace standin;
#   - include only its own headers, the SDK's documented headers and, in
#     angle brackets, the system's; never the stand-in's own (standin/) or
#     the host boundary (host_abi.h), in either form or by a relative path;
#   - name nothing of the boundary (Vh..., VH_...) nor the helpers behind the
#     SDK's macros (maxon::details).
# It prints one line per finding and fails when there is any.
cmake_minimum_required(VERSION 3.25)

file(REAL_PATH ${SDK} sdk)
# Where a header may come from: the plug-in's folders and the SDK's
# documented headers.
set(allowed "")
foreach(folder IN LISTS INCLUDES)
  file(REAL_PATH ${folder} real)
  list(APPEND allowed ${real})
endforeach()
list(APPEND allowed ${sdk}/include)
set(standin_folder ${sdk}/include/standin)

set(findings "")
foreach(file IN LISTS SOURCES)
  file(STRINGS ${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      set(form ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_2})
      # The file the compiler would take, by the plug-in's and the SDK's
      # include paths.
      set(found "")
      foreach(folder IN LISTS INCLUDES ITEMS ${sdk}/include ${sdk}/abi)
        if(EXISTS ${folder}/${header})
          file(REAL_PATH ${folder}/${header} found)
          break()
        endif()
      endforeach()
      set(documented FALSE)
      if(found)
        foreach(folder IN LISTS allowed)
          cmake_path(IS_PREFIX folder ${found} inside)
          if(inside)
            set(documented TRUE)
            break()
          endif()
        endforeach()
        cmake_path(IS_PREFIX standin_folder ${found} reserved)
        if(reserved)
          set(documented FALSE)
        endif()
      elseif(form STREQUAL "<")
        set(documented TRUE)  # a system header
      endif()
      if(NOT documented)
        list(APPEND findings "${file}:${number}: includes ${header}, which is no documented SDK header")
      endif()
    endif()
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "(^|[^A-Za-z0-9_])(Vh[A-Z][A-Za-z0-9_]*|VH_[A-Z0-9_]+|standin|VAPORA_STANDIN_[A-Z_]+|maxon::details)")
      list(APPEND findings "${file}:${number}: names ${CMAKE_MATCH_2}, which only the stand-in has")
    endif()
  endforeach()

  set(include_flags "")
  foreach(folder IN LISTS INCLUDES)
    list(APPEND include_flags -I${folder})
  endforeach()
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -Werror=deprecated-declarations
            -isystem ${SDK}/include -isystem ${SDK}/abi ${include_flags} ${file}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(REGEX MATCHALL "[^\n]*stand-in only[^\n]*" marked "${output}")
    if(marked)
      list(APPEND findings ${marked})
    else()
      list(APPEND findings "${file}: does not compile:\n${output}")
    endif()
  endif()
endforeach()

if(findings)
  list(JOIN findings "\n" report)
  message(NOTICE "${report}")
  list(LENGTH findings count)
  message(FATAL_ERROR "${count} uses of what the documented SDK lacks")
endif()
list(LENGTH SOURCES count)
message(STATUS "${count} files use the documented SDK only")
