# Device list, device changes, disc tasks and the blank-disc prompt against the disc
# library stand-in.
sv_add_test(optavo_devices_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/optavo_devices_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/optavo_tasks_test.cpp
    LIBS KWF TIMEOUT 180)
add_dependencies(optavo_devices_tests Optavo)
# Maps Wine drive letters while it runs.
set_tests_properties(optavo_devices_tests PROPERTIES RESOURCE_LOCK wine_drive_letters)
