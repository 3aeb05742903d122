# Tests of the label editor.
set(PLAKDOR_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The program starts, shows its main window and ends with exit code 0.
sv_add_test(plakdor_smoke_tests SOURCES ${PLAKDOR_TESTS}/plakdor_smoke_test.cpp TIMEOUT 90)
add_dependencies(plakdor_smoke_tests Plakdor)
sv_desktop_tests(plakdor_smoke_tests)

# Stored records against the independent codec (the fixture script makes the codec's
# records, runs the program, then reads the objects it wrote with RTF).
add_executable(plakdor_records_tests ${PLAKDOR_TESTS}/plakdor_records_test.cpp)
target_include_directories(plakdor_records_tests PRIVATE ${PLAKDOR_TESTS})
target_link_libraries(plakdor_records_tests PRIVATE plakdor_core GTest::gtest_main)
sv_add_script_test(plakdor_records_codec
    COMMAND python3 ${PLAKDOR_TESTS}/plakdor_fixtures.py records $<TARGET_FILE:plakdor_records_tests>
            $<TARGET_FILE:plakdor_richtext_tests> $<TARGET_FILE:plakdor_effects_tests>
    TIMEOUT 120)
sv_desktop_tests(plakdor_records_codec)

# Shapes drawn into DIBs; hit tests.
sv_add_test(plakdor_shapes_tests SOURCES ${PLAKDOR_TESTS}/plakdor_shapes_test.cpp LIBS plakdor_core TIMEOUT 60)
target_include_directories(plakdor_shapes_tests PRIVATE ${PLAKDOR_TESTS})

# Pictures against ImageMagick (the fixture script makes and decodes the files).
add_executable(plakdor_pictures_tests ${PLAKDOR_TESTS}/plakdor_pictures_test.cpp)
target_include_directories(plakdor_pictures_tests PRIVATE ${PLAKDOR_TESTS})
target_link_libraries(plakdor_pictures_tests PRIVATE plakdor_core GTest::gtest_main)
sv_add_script_test(plakdor_pictures_magick
    COMMAND python3 ${PLAKDOR_TESTS}/plakdor_fixtures.py pictures $<TARGET_FILE:plakdor_pictures_tests>
    TIMEOUT 120)

# Rich text in Wine's rich edit (stored RTF, drawing, copies, commands, font dialog).
sv_add_test(plakdor_richtext_tests SOURCES ${PLAKDOR_TESTS}/plakdor_richtext_test.cpp LIBS plakdor_core TIMEOUT 120)
target_include_directories(plakdor_richtext_tests PRIVATE ${PLAKDOR_TESTS})
sv_desktop_tests(plakdor_richtext_tests)

# Text effects (warp geometry, render sizes) and serial numbers.
sv_add_test(plakdor_effects_tests SOURCES ${PLAKDOR_TESTS}/plakdor_effects_test.cpp LIBS plakdor_core TIMEOUT 120)
target_include_directories(plakdor_effects_tests PRIVATE ${PLAKDOR_TESTS})
sv_desktop_tests(plakdor_effects_tests)

# The objects' dialogs driven by messages.
sv_add_test(plakdor_dialogs_tests SOURCES ${PLAKDOR_TESTS}/plakdor_dialogs_test.cpp LIBS plakdor_core TIMEOUT 90)
target_include_directories(plakdor_dialogs_tests PRIVATE ${PLAKDOR_TESTS})
sv_desktop_tests(plakdor_dialogs_tests)

# Benchmark program (run on demand, not a test).
add_executable(plakdor_bench ${PLAKDOR_TESTS}/plakdor_bench.cpp)
target_link_libraries(plakdor_bench PRIVATE plakdor_core)

# The application: main frame, bars, toolbar colours, the clipboard route of the format bar's
# combos, bar visibility kept over a restart.
sv_add_test(plakdor_app_tests SOURCES ${PLAKDOR_TESTS}/plakdor_app_test.cpp ${PLAKDOR_TESTS}/plakdor_app_print_test.cpp LIBS uidriver winspool TIMEOUT 480)
add_dependencies(plakdor_app_tests Plakdor)
set_target_properties(plakdor_app_tests PROPERTIES WIN32_EXECUTABLE OFF)
target_include_directories(plakdor_app_tests PRIVATE ${CMAKE_SOURCE_DIR}/scripts/printer)
set_tests_properties(plakdor_app_tests PROPERTIES FIXTURES_REQUIRED test_printers FIXTURES_SETUP plakdor_app_jobs)
sv_desktop_tests(plakdor_app_tests)
# The print preview's page 1 (captured by plakdor_app_tests) against page 1 of the job its
# Print button printed, rendered by ghostscript.
sv_add_script_test(plakdor_app_preview_render COMMAND python3 ${PLAKDOR_TESTS}/check_plakdor_app_preview.py TIMEOUT 120)
set_tests_properties(plakdor_app_preview_render PROPERTIES FIXTURES_REQUIRED plakdor_app_jobs)

# The program tried as a new user tries it (real clicks and keys): a label over a picture
# made, saved, reopened, printed; recent files; Exit; hostile files; English texts;
# templates without the install folder.
sv_add_test(plakdor_user_tests SOURCES ${PLAKDOR_TESTS}/plakdor_app_user_test.cpp ${PLAKDOR_TESTS}/plakdor_app_messages_test.cpp
            LIBS uidriver winspool shell32 TIMEOUT 400)
add_dependencies(plakdor_user_tests Plakdor)
set_target_properties(plakdor_user_tests PROPERTIES WIN32_EXECUTABLE OFF)
target_include_directories(plakdor_user_tests PRIVATE ${CMAKE_SOURCE_DIR}/scripts/printer)
set_tests_properties(plakdor_user_tests PROPERTIES FIXTURES_REQUIRED test_printers FIXTURES_SETUP plakdor_user_jobs)
sv_desktop_tests(plakdor_user_tests)
# The label the user test printed against its screen; the template sheet printed whole.
sv_add_script_test(plakdor_user_render COMMAND python3 ${PLAKDOR_TESTS}/check_plakdor_app_label.py TIMEOUT 120)
set_tests_properties(plakdor_user_render PROPERTIES FIXTURES_REQUIRED plakdor_user_jobs)

# The toolbox driven by messages against a recording host (its source and window script
# compiled in; the program gets them through App/).
sv_add_test(plakdor_toolbox_tests SOURCES ${PLAKDOR_TESTS}/plakdor_toolbox_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/App/ToolboxDlg.cpp ${CMAKE_CURRENT_SOURCE_DIR}/App/Toolbox.rc
            LIBS plakdor_core uidriver TIMEOUT 120)
target_include_directories(plakdor_toolbox_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/App)
sv_desktop_tests(plakdor_toolbox_tests)

# Benchmark of the program's start (run on demand, not a test: scripts/bench/plakdor-start.sh),
# against the smallest windowed program as yardstick.
add_executable(plakdor_start_bench ${PLAKDOR_TESTS}/plakdor_start_bench.cpp)
add_executable(plakdor_start_base WIN32 ${PLAKDOR_TESTS}/plakdor_start_base.cpp)
add_dependencies(plakdor_start_bench Plakdor plakdor_start_base)

# ---- label templates, view and printing ------------------------------------------------
# Template file and "Label setup" dialog; the fixture script compares the written file with
# the independent codec.
add_executable(plakdor_labels_tests ${PLAKDOR_TESTS}/plakdor_labels_test.cpp)
target_include_directories(plakdor_labels_tests PRIVATE ${PLAKDOR_TESTS})
target_link_libraries(plakdor_labels_tests PRIVATE plakdor_view uidriver GTest::gtest_main)
set_target_properties(plakdor_labels_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_add_script_test(plakdor_labels_codec
    COMMAND python3 ${PLAKDOR_TESTS}/plakdor_labels_fixtures.py labels $<TARGET_FILE:plakdor_labels_tests>
    TIMEOUT 120)
sv_desktop_tests(plakdor_labels_codec)

# Sheets through the label test printer and the preview; ghostscript renders and checks them.
sv_add_test(plakdor_print_tests SOURCES ${PLAKDOR_TESTS}/plakdor_print_test.cpp LIBS plakdor_view uidriver winspool TIMEOUT 240)
target_include_directories(plakdor_print_tests PRIVATE ${PLAKDOR_TESTS} ${CMAKE_SOURCE_DIR}/scripts/printer)
set_target_properties(plakdor_print_tests PROPERTIES WIN32_EXECUTABLE OFF)
set_tests_properties(plakdor_print_tests PROPERTIES FIXTURES_SETUP plakdor_print_jobs
    FIXTURES_REQUIRED test_printers)
sv_desktop_tests(plakdor_print_tests)
sv_add_script_test(plakdor_print_render COMMAND python3 ${PLAKDOR_TESTS}/check_plakdor_print.py TIMEOUT 240)
set_tests_properties(plakdor_print_render PROPERTIES FIXTURES_REQUIRED plakdor_print_jobs)

# The view on a real window (backdrop, square, rectangle tool, dialogs 220 and 221).
sv_add_test(plakdor_view_tests SOURCES ${PLAKDOR_TESTS}/plakdor_view_test.cpp LIBS plakdor_view uidriver winspool TIMEOUT 180)
target_include_directories(plakdor_view_tests PRIVATE ${PLAKDOR_TESTS} ${CMAKE_SOURCE_DIR}/scripts/printer)
set_target_properties(plakdor_view_tests PROPERTIES WIN32_EXECUTABLE OFF)
set_tests_properties(plakdor_view_tests PROPERTIES FIXTURES_SETUP plakdor_print_jobs
    FIXTURES_REQUIRED test_printers)
sv_desktop_tests(plakdor_view_tests)

# Benchmark of the view (run on demand, not a test; the label test printer must be installed:
# scripts/printer/test-printers.sh, or any run of the print tests).
add_executable(plakdor_view_bench ${PLAKDOR_TESTS}/plakdor_view_bench.cpp)
target_include_directories(plakdor_view_bench PRIVATE ${PLAKDOR_TESTS} ${CMAKE_SOURCE_DIR}/scripts/printer)
target_link_libraries(plakdor_view_bench PRIVATE plakdor_view winspool psapi)
set_target_properties(plakdor_view_bench PROPERTIES WIN32_EXECUTABLE OFF)

# ---- label document, parts, editing and undo ------------------------------------------------
# Gestures and the undo history through the edit controller of a document with a real view.
sv_add_test(plakdor_edit_tests SOURCES ${PLAKDOR_TESTS}/plakdor_edit_test.cpp LIBS plakdor_doc TIMEOUT 300)
target_include_directories(plakdor_edit_tests PRIVATE ${PLAKDOR_TESTS})
sv_desktop_tests(plakdor_edit_tests)
# The document's file: gesture-made documents, hostile files, and (through the fixture
# script) the independent codec both ways.
sv_add_test(plakdor_doc_tests SOURCES ${PLAKDOR_TESTS}/plakdor_doc_test.cpp LIBS plakdor_doc TIMEOUT 300)
target_include_directories(plakdor_doc_tests PRIVATE ${PLAKDOR_TESTS})
sv_desktop_tests(plakdor_doc_tests)
sv_add_script_test(plakdor_doc_codec
    COMMAND python3 ${PLAKDOR_TESTS}/plakdor_doc_fixtures.py $<TARGET_FILE:plakdor_doc_tests> TIMEOUT 180)
sv_desktop_tests(plakdor_doc_codec)
# Benchmark program of the document (save and load of 1,000 objects, undo point of 100 shapes).
add_executable(plakdor_doc_bench ${PLAKDOR_TESTS}/plakdor_doc_bench.cpp)
target_include_directories(plakdor_doc_bench PRIVATE ${PLAKDOR_TESTS})
target_link_libraries(plakdor_doc_bench PRIVATE plakdor_doc)

# ---- in-place editing of rich text objects ---------------------------------------------------
# A rich text object on the real label view edited with real mouse and keyboard input.
sv_add_test(plakdor_inplace_tests SOURCES ${PLAKDOR_TESTS}/plakdor_inplace_test.cpp LIBS plakdor_view uidriver TIMEOUT 180)
target_include_directories(plakdor_inplace_tests PRIVATE ${PLAKDOR_TESTS})
set_target_properties(plakdor_inplace_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_desktop_tests(plakdor_inplace_tests)

# The canvas against the saved label after each step of a user's (real clicks and keys; a
# second program opens each saved file); a discarded label leaves nothing in the next; text
# effects are selected by their text.
sv_add_test(plakdor_canvas_tests SOURCES ${PLAKDOR_TESTS}/plakdor_app_canvas_test.cpp LIBS uidriver TIMEOUT 400)
add_dependencies(plakdor_canvas_tests Plakdor)
set_target_properties(plakdor_canvas_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_desktop_tests(plakdor_canvas_tests)
