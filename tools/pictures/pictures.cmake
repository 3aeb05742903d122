# Pictures, cursors and icons of all programs: make_pictures.py draws them into the build
# tree when CMake configures (the same bytes on every run; editing the script configures
# again). Resource scripts name the files bare and find them through SV_PICTURE_DIR.
find_program(SV_PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(SV_PICTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_pictures.py)
set(SV_PICTURE_DIR ${CMAKE_BINARY_DIR}/pictures)
execute_process(COMMAND ${SV_PYTHON3} ${SV_PICTURE_SCRIPT} ${SV_PICTURE_DIR} RESULT_VARIABLE _sv_pictures_rc)
if(NOT _sv_pictures_rc EQUAL 0)
  message(FATAL_ERROR "make_pictures.py failed (${_sv_pictures_rc})")
endif()
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SV_PICTURE_SCRIPT})
# Timeline control pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/timeline_pictures.py)
# Task progress dialog pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/progress_pictures.py)
# Main program page pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/page_pictures.py)
# Main program pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/sonvix_pictures.py)
# Internet radio form pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/radio_pictures.py)
# The tasks pane's icons (drawn by a module of the main program's pictures).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/task_icons.py)
# "Audio auslesen" page pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/dvd_pictures.py)
# Pictures of the pages with a file list (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/convert_pictures.py)
# Burn and erase page pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/burn_pictures.py)
# Media player window pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/player_pictures.py)
# Sound recorder page pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/recorder_pictures.py)
# Audio editor page pictures (drawn by a module of the script).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/editor_pictures.py)
