# Disc library wrapper: unit tests under Wine, an ISO writing tool (used by the image test
# and the benchmark) and the image test with outside ISO tools.
add_executable(OptavoIsoTool ${CMAKE_CURRENT_LIST_DIR}/optavo_isotool.cpp)
target_link_libraries(OptavoIsoTool PRIVATE KWF)
add_dependencies(OptavoIsoTool Optavo)

sv_add_test(optavo_wrap_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/optavo_wrap_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/optavo_probe_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/optavo_tree_test.cpp
    LIBS KWF)
add_dependencies(optavo_wrap_tests Optavo)

sv_add_script_test(optavo_iso_image
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/optavo_iso_test.sh $<TARGET_FILE:OptavoIsoTool>)

# The tool runs from the console and never shows a control or a dialog, yet the window
# classes it links bring in comctl32.dll (directly and through comdlg32.dll), whose start-up
# makes Wine launch its desktop process on every run: about 1-2 s of a run that writes a
# 2 GB image in a few seconds. The tool links against delay-loading import libraries of
# both, found first on its library path: a DLL is loaded on its first call, which the tool
# never makes.
set(_optavo_delay ${CMAKE_CURRENT_BINARY_DIR}/optavo_isotool_delay)
foreach(_dll comctl32 comdlg32)
  find_library(_optavo_${_dll} ${_dll})
  set(_lib ${_optavo_delay}/lib${_dll}.a)
  if(_optavo_${_dll} AND CMAKE_NM AND CMAKE_DLLTOOL AND NOT EXISTS ${_lib})
    execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${_optavo_${_dll}} OUTPUT_VARIABLE _syms)
    string(REGEX MATCHALL "[0-9a-fA-F]+ T [A-Za-z][A-Za-z0-9_]*" _syms "${_syms}")
    set(_def "LIBRARY ${_dll}.dll\nEXPORTS\n")
    foreach(_s ${_syms})
      string(REGEX REPLACE ".* T " "" _s "${_s}")
      string(APPEND _def "${_s}\n")
    endforeach()
    file(WRITE ${_optavo_delay}/${_dll}.def "${_def}")
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${_optavo_delay}/${_dll}.def --dllname ${_dll}.dll
                            --output-delaylib ${_lib} RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      file(REMOVE ${_lib})
    endif()
  endif()
endforeach()
if(EXISTS ${_optavo_delay}/libcomctl32.a AND EXISTS ${_optavo_delay}/libcomdlg32.a)
  target_link_directories(OptavoIsoTool BEFORE PRIVATE ${_optavo_delay})
endif()

sv_add_script_test(optavo_iso_dates
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/optavo_iso_dates.sh $<TARGET_FILE:OptavoIsoTool>)
