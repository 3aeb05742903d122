# The audio components through COM: registration, slot tables, pictures drawn into a
# memory DC, in place in a host window with events.
sv_add_test(vav_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vav_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vav_picture_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vav_host_test.cpp
    LIBS vavapi vavspectrum user32 gdi32 advapi32 ole32 oleaut32 uuid
    TIMEOUT 120)
target_include_directories(vav_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(vav_tests kwvav)
