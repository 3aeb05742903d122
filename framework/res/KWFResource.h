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

// ---- Timeline control (KWFTimeline): cursors, pictures, menus, commands, strings ----------
// (string block 30256-30271 and 30253-30255, 30277 of the framework's blocks)
#define IDC_KWF_TL_REMOVE 28020   // a dragged range would be removed here
#define IDC_KWF_TL_MOVE 28025     // over a box middle, range body or position grip
#define IDC_KWF_TL_MOVING 28026   // dragging one of them
#define IDC_KWF_TL_CREATE 28028   // free space of the range band
#define IDC_KWF_TL_POSITION IDC_KWF_HAND  // over or dragging the strip's position grip
#define IDP_KWF_TL_TEXTURE_FOCUS 28022  // texture rows while focused; its height sets the rows'
#define IDP_KWF_TL_TEXTURE 28049
#define IDP_KWF_TL_STOP 28029
#define IDP_KWF_TL_PLAY 28034
#define IDP_KWF_TL_ZOOM_OUT 28035
#define IDP_KWF_TL_ZOOM_IN 28036
#define IDP_KWF_TL_SOUND_ON 28037
#define IDP_KWF_TL_SOUND_OFF 28038
#define IDP_KWF_TL_NEXT_KEY 28039
#define IDP_KWF_TL_NEXT_RANGE 28040
#define IDP_KWF_TL_PREV_KEY 28041
#define IDP_KWF_TL_PREV_RANGE 28042
#define IDP_KWF_TL_PAUSE 28043
#define IDP_KWF_TL_SPEED 28045
#define IDP_KWF_TL_BACKWARDS 28046
#define IDP_KWF_TL_ZOOM 28050
#define IDR_KWF_TL_SPEED_MENU 28047
#define IDR_KWF_TL_RANGE_MENU 28048
#define IDR_KWF_TL_MODE_MENU 28051
#define ID_KWF_TL_SPEED_X16 32768
#define ID_KWF_TL_SPEED_X8 32769
#define ID_KWF_TL_SPEED_X4 32770
#define ID_KWF_TL_SPEED_X2 32771
#define ID_KWF_TL_SPEED_X1 32772
#define ID_KWF_TL_SPEED_D2 32773
#define ID_KWF_TL_SPEED_D4 32774
#define ID_KWF_TL_SPEED_D8 32775
#define ID_KWF_TL_SPEED_D16 32776
#define ID_KWF_TL_MOVE_START 32781
#define ID_KWF_TL_MOVE_END 32782
#define ID_KWF_TL_PREVIEW 32783
#define ID_KWF_TL_REMOVE 32784
#define ID_KWF_TL_JOIN 32786
#define ID_KWF_TL_EDIT 32788
#define ID_KWF_TL_DELETE_MODE 32792
#define ID_KWF_TL_COPY_MODE 32793
#define IDS_KWF_TL_NO_BACKWARDS 30253
#define IDS_KWF_TL_TIP_STRIP 30254
#define IDS_KWF_TL_TIP_LEFT 30255
#define IDS_KWF_TL_TIP_RIGHT 30256
#define IDS_KWF_TL_TIP_SOUND 30257
#define IDS_KWF_TL_TIP_ZOOM 30258
#define IDS_KWF_TL_TIP_PREV_RANGE 30259
#define IDS_KWF_TL_TIP_NEXT_RANGE 30260
#define IDS_KWF_TL_TIP_BACKWARDS 30261
#define IDS_KWF_TL_TIP_STOP 30262
#define IDS_KWF_TL_TIP_SPEED 30263
#define IDS_KWF_TL_TIP_PAUSE 30264
#define IDS_KWF_TL_TIP_PLAY 30265
#define IDS_KWF_TL_TIP_PREV_KEY 30266
#define IDS_KWF_TL_TIP_NEXT_KEY 30267
#define IDS_KWF_TL_TIP_POSITION_GRIP 30268
#define IDS_KWF_TL_TIP_NEW_RANGE 30269
#define IDS_KWF_TL_TIP_MODE 30270
#define IDS_KWF_TL_TIP_POSITION 30271
#define IDS_KWF_TL_FEW_KEY_FRAMES 30277
