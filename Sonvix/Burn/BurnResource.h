// Resource ids of the disc pages: the burn page (template 133), its settings dialog (159)
// and the erase page (135), their pictures and the texts of the disc job.
#pragma once

#define IDD_BURN_SETTINGS 159

// ---- burn page ------------------------------------------------------------------------
#define IDC_BURN_TARGET_LABEL 1110
#define IDC_BURN_AUDIO 1146
#define IDC_BURN_DATA 1147
#define IDC_BURN_FILES_LABEL 1076
#define IDC_BURN_TOOLBAR 1148
#define IDC_BURN_LIST 1144
#define IDC_BURN_SIZE_LABEL 1151
#define IDC_BURN_SIZE 1152
#define IDC_BURN_METER 1145
#define IDC_BURN_WRITER_LABEL 1070
#define IDC_BURN_WRITER 1142
#define IDC_BURN_SPEED 1211
#define IDC_BURN_EJECT 1150
#define IDC_BURN_MORE 1261
#define IDC_BURN_DISCNAME_LABEL 1277
#define IDC_BURN_DISCNAME 1273
#define IDC_BURN_FILESYSTEM 1402
#define IDC_BURN_FILESYSTEM_LABEL 1403
#define IDC_BURN_STATUS 1197
#define IDC_BURN_PROGRESS 1149
#define IDC_BURN_START 1018
// The settings dialog's command, and the second ids of the list commands.
#define ID_BURN_SETTINGS 1359
#define ID_BURN_ADD_FILES 1360
#define ID_BURN_REMOVE_FILES 1361
#define ID_BURN_MOVE_UP 1362
#define ID_BURN_MOVE_DOWN 1363

// ---- settings dialog (the target-format, writer, speed, eject and disc name controls
// share the page's ids) ----------------------------------------------------------------
#define IDC_BURNSET_CREATE_LABEL 1367
#define IDC_BURNSET_BUP 1237
#define IDC_BURNSET_PREGAP_LABEL 1227
#define IDC_BURNSET_PREGAP 1230
#define IDC_BURNSET_OK 1364

// ---- erase page -----------------------------------------------------------------------
#define IDC_ERASE_DRIVES_LABEL 1182
#define IDC_ERASE_METHOD_LABEL 1183
#define IDC_ERASE_DRIVE 1180
#define IDC_ERASE_EJECT 1181
#define IDC_ERASE_QUICK 1086
#define IDC_ERASE_FULL 1087
#define IDC_ERASE_EJECT_AFTER 1088
#define IDC_ERASE_STATUS 1198
#define IDC_ERASE_PROGRESS 1199
#define IDC_ERASE_START 1018

// ---- pictures -------------------------------------------------------------------------
#define IDB_BURN_LIST_IMAGES 198     // file, folder (16x16 on magenta)
#define IDP_ICON_ERASE_METHOD 183
#define IDP_ICON_BURN_TARGET 184     // also the general settings page's burn section
#define IDP_ICON_RECORDER 185
#define IDP_ICON_AUDIO_FILES 209
#define IDP_ICON_DATA_FILES 210
#define IDC_BURN_REMOVE_CURSOR 28020  // the framework's "dragged out, removed here" cursor

// ---- texts ----------------------------------------------------------------------------
// The status texts and "too much" have ids of a block of their own: the string blocks of
// 2256-2271 and 2352-2367 are shared by two other scripts already, and the linker fails on a
// block split over three.
#define IDS_BURN_COLUMN_PATH 2032
#define IDS_BURN_SIZE_MB 2063
#define IDS_BURN_STARTING 2480
#define IDS_BURN_CANCELLED 2481
#define IDS_BURN_COMPLETE 2482
#define IDS_ERASE_ERASING 2483
#define IDS_ERASE_COMPLETE 2484
#define IDS_BURN_TOO_MUCH 2485
#define IDS_BURN_UNSUPPORTED 2405   // "Nicht unterstütztes Datenformat." (with the radio's texts)
#define IDS_BURN_TITLE_ISO 2449
#define IDS_BURN_TITLE_DATA 2450
#define IDS_BURN_TITLE_AUDIO 2451
#define IDS_BURN_NO_FILE 30058      // "Keine Datei ausgewählt!" (with the framework's texts)

// The disc job's log.
#define IDS_JOB_YES 30001
#define IDS_JOB_NO 30002
#define IDS_JOB_QUICK 30008
#define IDS_JOB_FULL 30009
#define IDS_JOB_WRITE_IMAGE 30028   // (with the framework's texts)
#define IDS_JOB_CHECK_READY 30034
#define IDS_JOB_INSERT_DISC 30035
#define IDS_JOB_ERASING 30039
#define IDS_JOB_EJECTING 30040
#define IDS_JOB_UNDERRUN 30048
#define IDS_JOB_WRITING 30050
#define IDS_JOB_CLOSING 30051
#define IDS_JOB_TOO_DEEP 30068
#define IDS_JOB_SKIP_CLOSE 30094
#define IDS_JOB_SAO 30102
#define IDS_JOB_TAO 30103
#define IDS_JOB_NOT_READY 30227
#define IDS_JOB_OPC_OK 30235
#define IDS_JOB_OPC_FAILED 30236
#define IDS_JOB_DAO 30237
#define IDS_JOB_SIMULATING 30238
#define IDS_JOB_WRONG_DISC 30309

// Posted by the burn page to itself: repaint the size field once the current message is done.
#define WM_BURN_REPAINT_SIZE (WM_APP + 0x2B1)
