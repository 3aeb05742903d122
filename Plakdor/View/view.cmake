# The label view: templates, the view, its dialogs and printing (static library
# plakdor_view, linked by the program and the tests). Its resource script joins every
# program that links it.
file(GLOB PLAKDOR_VIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(plakdor_view STATIC ${PLAKDOR_VIEW_SOURCES})
target_include_directories(plakdor_view PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plakdor_view PUBLIC plakdor_core plakdor_doc winspool shell32)
target_sources(plakdor_view INTERFACE
    "$<$<IN_LIST:$<TARGET_PROPERTY:TYPE>,EXECUTABLE;SHARED_LIBRARY;MODULE_LIBRARY>:${CMAKE_CURRENT_LIST_DIR}/View.rc>")
target_link_libraries(Plakdor PRIVATE plakdor_view)
