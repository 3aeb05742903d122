# A program that calls a function of a delay-loaded module: of a system module that is there
# (comdlg32), of a module that is not (svmissing.dll), or a function a present module lacks
# (version.dll); and the test that runs it each way, answering the error message by a real
# click.
set(_dl ${CMAKE_CURRENT_BINARY_DIR}/delayload_probe_libs)
file(MAKE_DIRECTORY ${_dl})
set(_dl_libs)
foreach(_def svmissing versionextra)
  add_custom_command(OUTPUT ${_dl}/lib${_def}.a
    COMMAND ${SV_DLLTOOL} --input-def ${CMAKE_CURRENT_LIST_DIR}/${_def}.def --output-delaylib ${_dl}/lib${_def}.a
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${_def}.def VERBATIM)
  list(APPEND _dl_libs ${_dl}/lib${_def}.a)
endforeach()
add_custom_target(delayload_probe_libs DEPENDS ${_dl_libs})
add_executable(delayload_probe WIN32 ${CMAKE_CURRENT_LIST_DIR}/delayload_probe.cpp)
add_dependencies(delayload_probe delayload_probe_libs)
target_link_libraries(delayload_probe PRIVATE comdlg32 ${_dl_libs})
sv_delay_load(delayload_probe comdlg32)

sv_add_test(delayload_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/delayload_test.cpp LIBS uidriver TIMEOUT 180)
add_dependencies(delayload_tests delayload_probe)
sv_desktop_tests(delayload_tests)
