// Ids of the button and path-edit tests' dialog and pictures (kwf_buttons.rc).
#pragma once
#define IDD_PATHS 1300
#define IDC_FOLDER 1301
#define IDC_FILE 1302
#define IDC_PLAIN 1303
#define IDC_PICTURE 1304
#define IDB_RGB13x7 1310
