# The framework's resources (strings, cursors, pictures). A static library cannot carry
# resources, so each program or module that links KWF compiles the script itself.
set(_kwf_rc ${CMAKE_CURRENT_LIST_DIR}/res/KWFResources.rc)
target_sources(KWF INTERFACE
    "$<$<IN_LIST:$<TARGET_PROPERTY:TYPE>,EXECUTABLE;SHARED_LIBRARY;MODULE_LIBRARY>:${_kwf_rc}>")
target_include_directories(KWF PUBLIC ${CMAKE_CURRENT_LIST_DIR}/res ${SV_PICTURE_DIR})
