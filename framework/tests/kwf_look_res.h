// Ids of the look tests' dialogs and pictures (kwf_look.rc).
#pragma once
#define IDD_LOOK 1200        // resizeable (WS_THICKFRAME)
#define IDD_LOOK_FIXED 1201  // fixed frame
#define IDD_LOOK_RTL 1202    // resizeable, right-to-left layout
#define IDD_CONTROLS 1203    // labels and sliders
#define IDC_EDIT_N 1210
#define IDC_EDIT_D 1211
#define IDC_EDIT_R 1212
#define IDC_CHILD 1213
#define IDC_BUTTON 1214
#define IDC_LABEL1 1215
#define IDC_LABEL2 1216
#define IDC_SLIDER 1217
#define IDC_SLIDER_V 1218
#define IDP_MARK 1250  // 12x8 red, magenta window at (4,3) 4x2
#define IDP_BAND 1251  // 30x40 blue, magenta column x = 0
#define IDP_ICON16 1252  // 16x16 green square
#define IDS_LOOK_TIP 1260
