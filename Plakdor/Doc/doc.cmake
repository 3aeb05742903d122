# The label document, its parts, editing and undo, and the ".pkd" file: the static library
# plakdor_doc (linked by the program's view and by the tests).
file(GLOB PLAKDOR_DOC_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(plakdor_doc STATIC ${PLAKDOR_DOC_SOURCES})
target_include_directories(plakdor_doc PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plakdor_doc PUBLIC plakdor_core)
