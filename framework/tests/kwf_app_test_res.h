// Ids of the application tests' resources (kwf_app_test.rc).
#pragma once
#define IDS_APPTEST_REMEMBER 2458   // a message whose answer can be remembered
#define IDS_APPTEST_KEY 2470        // registry key (publisher word)
#define IDS_APPTEST_PROFILE 2471    // profile name
#define IDB_APPTEST_SPLASH 2480     // 120 x 80 splash, magenta outside a rounded card
