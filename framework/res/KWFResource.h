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

// Disc prompts and drive and size choosers (also taking the string blocks 30064-30079,
// 30096-30111, 30128-30191)
#define IDS_KWF_MB_SIZE 30016
#define IDS_KWF_ASK_ERASE_DISC 30020
#define IDS_KWF_NO_DISC 30066
#define IDS_KWF_DISC_NOT_ERASABLE 30100
#define IDS_KWF_USE_HARD_DISK_FOLDER 30129
#define IDS_KWF_CHOOSE_HARD_DISK_FOLDER 30130
#define IDS_KWF_CHOOSE_IMAGE_FILE 30131
#define IDS_KWF_CUSTOM_SIZE_B 30158
#define IDS_KWF_CUSTOM_SIZE_KB 30175
#define IDS_KWF_HARD_DISK_CHOSEN 30176
#define IDS_KWF_CUSTOM_SIZE_MB 30184
#define IDS_KWF_CUSTOM_SIZE_GB 30211
#define IDS_KWF_B 30212
#define IDS_KWF_CHOOSE_VIDEO_FOLDER 30239
#define IDC_KWF_SIZE_NUMBER 1125
#define IDC_KWF_SIZE_UNIT 1126
