// Resource ids of the main program's strings (tasks, groups, start-up and close messages).
#pragma once

// Task groups (headings of the tasks pane).
#define IDS_GROUP_MAIN 2006
#define IDS_GROUP_TOOLS 2009
#define IDS_GROUP_SETTINGS 2011
#define IDS_GROUP_HELP 2015
// Registry names of the program.
#define IDS_PROFILE_NAME 2027
#define IDS_REGISTRY_KEY 2028
// Task names; each is also the task's command id.
#define IDS_TASK_BURN 2067
#define IDS_TASK_COPYCD 2068
#define IDS_TASK_EDIT 2069
#define IDS_TASK_CAPTURE 2070
#define IDS_TASK_CONVERT 2071
#define IDS_TASK_IRADIO 2072
#define IDS_TASK_PLAYER 2073
#define IDS_TASK_ERASE 2074
#define IDS_TASK_LABEL 2075
#define IDS_TASK_GENERAL 2076
#define IDS_TASK_RIPDVD 2077
#define IDS_TASK_VIEW 2078
#define IDS_TASK_HELP 2079
#define IDS_TASK_UPDATE 2080
#define IDS_TASK_ABOUT 2083
#define IDS_TASK_SEARCH 2084
// Messages.
#define IDS_MSG_JOB_RUNNING 2111
#define IDS_MSG_ASK_UPDATES 2339
#define IDS_MSG_NO_ACCESS 2341
#define IDS_MSG_NO_MP3_XP 2458
#define IDS_MSG_NO_MP3 2459

// ---- main window: pictures, menu and templates
#define IDR_MAINFRAME 128          // main icon and document template
#define IDD_MAIN_TITLEBAR 162      // empty template of the title bar
#define IDR_TRAYMENU 163
#define IDI_TRAY_RECORDING 218
#define IDI_TRAY_RECORDING_2000 219
#define IDB_TASK_ICONS 201
#define IDB_TOOLBAR_IMAGES 205
#define IDB_TOOLBAR_IMAGES2 164
#define IDB_SPLASH 214
#define IDP_DIALOG_SKIN 168        // push-button skin (its skin text has the same id)
#define IDB_CAPTION_LEFT 27871
#define IDB_CAPTION_MIDDLE 27876
#define IDB_CAPTION_RIGHT 27875
#define IDB_CAPTION2_LEFT 195
#define IDB_CAPTION2_MIDDLE 196
#define IDB_CAPTION2_RIGHT 194
#define IDP_CAPBTN_RESTORE 169
#define IDP_CAPBTN_CLOSE 170
#define IDP_CAPBTN_MAXIMIZE 171
#define IDP_CAPBTN_MINIMIZE 172
#define IDP_CAPBTN_TRAY 173
// Tray menu commands.
#define ID_TRAY_RESTORE 32800
#define ID_TRAY_HELP 32801
#define ID_TRAY_EXIT 32802
#define ID_TRAY_SAVE_TITLE 32820
#define ID_TRAY_STOP_SAVING 32821
// ---- update check, settings, views and about pages ----
#define IDS_LANGUAGE_ID 2025
#define IDS_MSG_UPDATE_CURRENT 2039
#define IDS_MSG_UPDATE_AVAILABLE 2040
#define IDS_MSG_UPDATE_UNSUPPORTED 2041
#define IDS_MSG_NO_INTERNET 2042
#define IDS_LANGUAGE_NAME 2043
#define IDS_LAST_VIEW 2065
#define IDS_COLUMN_FUNCTION 2085
#define IDS_COLUMN_SHOW 2086
#define IDS_BANDWIDTH_CUSTOM 2321
#define IDS_NAMING_ARTIST_TITLE 2236
#define IDS_NAMING_ARTIST_FOLDER 2235
#define IDS_NAMING_STATION_ARTIST_TITLE 2342
#define IDS_NAMING_STATION_ARTIST_FOLDER 2343
#define IDS_RIP_NAMING_1 131
#define IDS_RIP_NAMING_2 133
#define IDS_RIP_NAMING_3 135
#define IDS_RIP_NAMING_4 137

// ---- shared by the pages with a file list (conversion, burning) and the recording pages ----
#define IDR_FILE_LIST_TOOLBAR 164   // toolbar of the file lists (its bitmap: IDB_TOOLBAR_IMAGES2)
#define IDR_FILE_LIST_MENU 230      // context menu of the file lists
#define ID_FILES_ADD 32813
#define ID_FILES_REMOVE 32814
#define ID_FILES_UP 32815
#define ID_FILES_DOWN 32816
#define IDP_ICON_TARGET_FORMAT 207
#define IDP_ICON_FILES 210
#define IDS_MONO 2019
#define IDS_STEREO 2020
#define IDS_COL_PATH 2032
#define IDS_START 2052
#define IDS_STOP 2053
#define IDS_MSG_NO_CODEC 2460
#define IDS_MSG_CODEC_REFUSES 2461
