# Delay-loaded system modules: sv_delay_load(<target> <module> ...) links <target> against
# delay-import libraries of the named system modules (wininet, quartz ...), so the module is
# loaded at the first call of one of its functions instead of at the program's start.
# The libraries are made at configure time from the toolchain's own import libraries: every
# function those export is written to a module definition file, which dlltool turns into a
# delay-import library of the same name, found before the toolchain's for that target only.
# The loader's helper comes with the C runtime; platform/delayload adds the failure hook
# that reports a module or function that cannot be found.
find_program(SV_DLLTOOL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool x86_64-w64-mingw32-dlltool dlltool REQUIRED)
find_program(SV_NM NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-nm x86_64-w64-mingw32-nm nm REQUIRED)

function(sv_delay_load target)
  set(dir ${CMAKE_BINARY_DIR}/delayimp/${target})
  file(MAKE_DIRECTORY ${dir})
  foreach(module IN LISTS ARGN)
    string(TOLOWER ${module} module)
    execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=lib${module}.a
                    OUTPUT_VARIABLE importlib OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${importlib}" OR NOT EXISTS "${importlib}")
      message(FATAL_ERROR "sv_delay_load: no import library for ${module}")
    endif()
    set(lib ${dir}/lib${module}.a)
    if(NOT EXISTS ${lib} OR ${importlib} IS_NEWER_THAN ${lib})
      # Functions only: a module's data cannot be reached through a delay-load stub.
      execute_process(COMMAND ${SV_NM} -g --defined-only ${importlib}
                      OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "sv_delay_load: ${SV_NM} could not read ${importlib}")
      endif()
      string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" functions "${symbols}")
      list(TRANSFORM functions REPLACE "^[0-9a-fA-F]+ T " "")
      list(REMOVE_DUPLICATES functions)
      list(JOIN functions "\n" exports)
      file(WRITE ${dir}/${module}.def "LIBRARY ${module}.dll\nEXPORTS\n${exports}\n")
      execute_process(COMMAND ${SV_DLLTOOL} --input-def ${dir}/${module}.def --dllname ${module}.dll
                              --output-delaylib ${lib}
                      WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        file(REMOVE ${lib})
        message(FATAL_ERROR "sv_delay_load: ${SV_DLLTOOL} could not make ${lib}")
      endif()
    endif()
  endforeach()
  target_link_directories(${target} BEFORE PRIVATE ${dir})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/delayload/DelayLoadFailure.cpp)
endfunction()
