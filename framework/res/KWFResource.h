// Resource ids of the framework's own resources (KWFResources.rc). Programs keep their
// string ids out of the 16-id string blocks used here (28048-28063, 30016-30031,
// 30048-30063, 30208-30239, 30240-30255, 30272-30287, 30304-30319).
#pragma once

// Cursors
#define IDC_KWF_HAND 28004

// Bitmaps
#define IDB_KWF_TASKS_COLLAPSE 28008  // four 16x16 collapse/expand images on magenta

// Pictures (type "PNG"); a picture's skin text is the string with the same id
#define IDP_KWF_PUSHBUTTON 28063  // push-button strip: normal, hot, pressed, 21x21 each

// Strings
#define IDS_KWF_KB_SHORT 30017
#define IDS_KWF_WRITE_IMAGE 30028
#define IDS_KWF_NO_FILE_SELECTED 30058
#define IDS_KWF_WRONG_FILE_TYPE 30059
#define IDS_KWF_CANNOT_OPEN 30060
#define IDS_KWF_IMAGE_FAILED 30061
#define IDS_KWF_SYSTEM_MESSAGE 30062
#define IDS_KWF_KB 30213
#define IDS_KWF_MB 30214
#define IDS_KWF_GB 30215
#define IDS_KWF_TASK_START 30228
#define IDS_KWF_TASK_DONE 30229
#define IDS_KWF_TASK_DONE_ERRORS 30230
#define IDS_KWF_TASK_FAILED 30232
#define IDS_KWF_OPERATION 30233
#define IDS_KWF_TASK_CANCELLED 30249
#define IDS_KWF_MY_VIDEOS 30272
#define IDS_KWF_MY_PICTURES 30273
#define IDS_KWF_COMMON_VIDEOS 30274
#define IDS_KWF_COMMON_PICTURES 30275
#define IDS_KWF_COMMON_MUSIC 30276
#define IDS_KWF_MY_MUSIC 30308

// ---- Message box and application base (template, icons, button and check-box texts;
// string blocks 30176-30207 and 30288-30303)
#define IDD_KWF_MESSAGEBOX 28058
#define IDP_KWF_MB_EXCLAMATION 28059
#define IDP_KWF_MB_HAND 28060
#define IDP_KWF_MB_ASTERISK 28061
#define IDP_KWF_MB_QUESTION 28062
#define IDC_KWF_MB_BUTTON1 50035  // six push buttons in a row: 50035..50040
#define IDC_KWF_MB_BUTTON6 50040
#define IDC_KWF_MB_TEXT 50041
#define IDC_KWF_MB_CHECK 50043
#define IDC_KWF_MB_SEPARATOR 50044
#define IDS_KWF_MB_CANCEL 30185
#define IDS_KWF_MB_IGNORE 30186
#define IDS_KWF_MB_RETRY 30187
#define IDS_KWF_MB_ABORT 30188
#define IDS_KWF_MB_HELP 30189
#define IDS_KWF_MB_YES 30190
#define IDS_KWF_MB_NO 30191
#define IDS_KWF_MB_CONTINUE 30192
#define IDS_KWF_MB_ASK_AGAIN 30193
#define IDS_KWF_MB_TELL_AGAIN 30194
#define IDS_KWF_MB_YES_ALL 30195
#define IDS_KWF_MB_NO_ALL 30196
#define IDS_KWF_OLE_INIT_FAILED 30219
#define IDS_KWF_MB_OK 30300
#define IDS_KWF_MB_TRY_AGAIN 30301
#define IDS_KWF_MB_ALWAYS_ASK 30303
#define IDS_KWF_CAPTION_TRAY 30278  // caption button tooltips
#define IDS_KWF_CAPTION_MINIMIZE 30279
#define IDS_KWF_CAPTION_RESTORE 30280
#define IDS_KWF_CAPTION_MAXIMIZE 30281
#define IDS_KWF_CAPTION_CLOSE 30282
#define IDS_KWF_CAPTION_HELP 30283
