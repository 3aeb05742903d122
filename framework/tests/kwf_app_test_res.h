// Ids of the application tests' resources (kwf_app_test.rc).
#pragma once
#define IDS_APPTEST_REMEMBER 2458   // a message whose answer can be remembered
#define IDS_APPTEST_KEY 2470        // registry key (publisher word)
#define IDS_APPTEST_PROFILE 2471    // profile name
#define IDB_APPTEST_SPLASH 2480     // 120 x 80 splash, magenta outside a rounded card
#define IDB_APPTEST_CAPTION_LEFT 2481    // 24 x 24, magenta rounded top-left corner
#define IDB_APPTEST_CAPTION_MIDDLE 2482  // 8 x 24
#define IDB_APPTEST_CAPTION_RIGHT 2483   // 24 x 24, magenta rounded top-right corner
#define IDP_APPTEST_BTN_CLOSE 2484       // caption buttons: three 16 x 16 faces each
#define IDP_APPTEST_BTN_MIN 2485
#define IDP_APPTEST_BTN_MAX 2486
#define IDP_APPTEST_BTN_RESTORE 2487
#define IDP_APPTEST_BTN_TRAY 2488
#define IDD_APPTEST_CAPTION 2490         // a dialog with a bitmap caption
#define IDC_APPTEST_EDIT 2491
