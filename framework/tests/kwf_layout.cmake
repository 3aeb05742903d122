# Layout engine, resizeable dialogs and stacked views.
sv_add_test(kwf_layout_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_layout_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_slot_order_test.cpp
    LIBS KWF TIMEOUT 60)

sv_add_test(kwf_layout_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_layout_gui_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_layout_gui.rc
    LIBS KWF TIMEOUT 120)
target_include_directories(kwf_layout_gui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})

sv_add_test(kwf_stacked_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_stacked_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_layout_gui.rc
    LIBS KWF TIMEOUT 120)
target_include_directories(kwf_stacked_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The same dialog at 192 dots per inch, in a prefix of its own so the other tests keep 96.
sv_add_script_test(kwf_layout_gui_192dpi
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/kwf_layout_dpi.sh $<TARGET_FILE:kwf_layout_gui_tests> 192
    TIMEOUT 180)
# Their dialogs are on the display while tests that read screen pixels run: take the lock
# those tests hold so no window covers theirs.
sv_desktop_tests(kwf_layout_gui_tests kwf_stacked_tests kwf_layout_gui_192dpi)
