// Resource ids of the label editor (Plakdor.exe): menus, toolbars, dialogs and their
// controls, pictures, cursors, strings and commands. Control ids repeat between dialogs;
// each dialog's controls carry its own prefix.
#pragma once

// ---- program, document template, menus, accelerators, toolbars ------------------------
#define IDR_MAINFRAME                   128     // menu, accelerators, standard toolbar, document string
// Shares 128 with IDR_MAINFRAME and IDR_PLAKDOR_ICON. Windows finds a resource by its type and id
// together, so a menu and an icon may carry the same number.
#define IDR_PLAKDOR_VIEW                128     // view id for the mouse settings ("My view")
#define IDR_POPUP_VIEW                  130     // context menu of the view ("My menu")
#define IDR_POPUP_TOOLBAR               131     // toolbar context menu
#define IDR_FORMATBAR                   178     // format bar toolbar
#define IDB_FORMATBAR                   184     // format bar button strip
#define IDB_TOOLBAR_COLD                151     // standard toolbar, cold image list
// A toolbar button picks its picture by index, so the hot and cold strips need their pictures in
// the same order.
#define IDB_TOOLBAR_HOT                 152     // standard toolbar, hot image list
#define IDB_OUTLOOK_BACK                149     // outlook bar background
#define IDB_OUTLOOK_BACK2               230     // named by the outlook bar, not among the resources
#define IDB_OUTLOOK_CD                  153
#define IDB_OUTLOOK_FRONT               154
#define IDB_OUTLOOK_BACKCOVER           156
#define IDB_OUTLOOK_INSIDE              213
#define IDR_PLAKDOR_ICON                128     // program icon (same id as the template)
#define IDR_PLAKDOR_DOCICON             129     // document icon

// ---- dialogs ------------------------------------------------------------------------
#define IDD_ABOUTBOX                    100
#define IDD_TOOLBOX                     158
#define IDD_BITMAP_ADJUST               196
#define IDD_LABEL_SETUP                 215
#define IDD_SERIAL_NUMBER               218
#define IDD_TEXT_EFFECTS                219
// CPositionDlg opens this template and reads the four number edits of the IDC_POS_ group. An edit
// that is absent reads as empty text, and then neither Preview nor OK takes the entry.
#define IDD_POSITIONING                 220
#define IDD_SERIAL_PRINT                221
#define IDD_TEMPLATE_NAME               228

// About dialog 100
#define IDC_ABOUT_LINK                  7

// Toolbox 158: tool buttons (each shows the bitmap of the same name below), colours, combos
#define IDC_TB_RECT                     1044
#define IDC_TB_ELLIPSE                  1046
#define IDC_TB_LINE                     1058
#define IDC_TB_RICHTEXT                 1045
#define IDC_TB_SELECT                   1047
#define IDC_TB_TEXTEFFECT               1061
#define IDC_TB_PICTURE                  1060
#define IDC_TB_SERIAL                   1059
#define IDC_TB_LINECOLOR                1052
#define IDC_TB_FILLCOLOR                1049
#define IDC_TB_THICKNESS                1054
#define IDC_TB_PATTERN                  1065
#define IDC_TB_STYLE                    1057
// The one tool whose bitmap has the number of its button, 1044. The ellipse has button 1046 and
// bitmap 161, so a bitmap id cannot be worked out from a button id.
#define IDB_TOOL_RECT                   1044
#define IDB_TOOL_ELLIPSE                161
#define IDB_TOOL_RICHTEXT               162
#define IDB_TOOL_SELECT                 163
#define IDB_TOOL_PICTURE                216
#define IDB_TOOL_LINE                   222
#define IDB_TOOL_TEXTEFFECT             223
#define IDB_TOOL_SERIAL                 225

// Bitmap adjustment 196
#define IDC_ADJ_PREVIEW                 5
#define IDC_ADJ_LEFT                    1077
// 1044 is also IDC_TB_RECT and IDC_POS_WIDTH, so a control must be looked up in its own dialog's
// window. The four edges are not in numeric order either: left 1077, top 1044, right 1046, bottom
// 1045.
#define IDC_ADJ_TOP                     1044
#define IDC_ADJ_RIGHT                   1046
#define IDC_ADJ_BOTTOM                  1045
#define IDC_ADJ_ROTATE90                1078
#define IDC_ADJ_MIRROR_VERT             1047
#define IDC_ADJ_MIRROR_HORZ             1079
#define IDC_ADJ_BRIGHTNESS              1122

// Label setup 215 and template name 228
#define IDC_LS_TEMPLATE                 1081
#define IDC_LS_NEW                      1124
#define IDC_LS_ERASE                    1128
#define IDC_LS_A_TYPE                   1080
#define IDC_LS_A_LEFT                   1085
#define IDC_LS_A_TOP                    1086
// Rows B and C each run type, left, top without a gap (1093 to 1095, 1096 to 1098). Row A does not
// (1080, 1085, 1086), so stepping from row to row by a fixed offset fails.
#define IDC_LS_B_TYPE                   1093
#define IDC_LS_B_LEFT                   1094
#define IDC_LS_B_TOP                    1095
#define IDC_LS_C_TYPE                   1096
#define IDC_LS_C_LEFT                   1097
#define IDC_LS_C_TOP                    1098
// Left is the higher number here, the reverse of the A, B and C rows.
#define IDC_LS_CAL_LEFT                 1084
#define IDC_LS_CAL_TOP                  1083
#define IDC_TN_NAME                     1043

// Serial number 218
#define IDC_SN_PREVIEW                  6
#define IDC_SN_FILE                     1096
#define IDC_SN_GENERATE                 1097
#define IDC_SN_FILENAME                 1098
#define IDC_SN_START                    1099
#define IDC_SN_FONT                     1110
// Same number as IDC_SIZE_COMBO; the two need different parent windows to be told apart by id.
#define IDC_SN_SIZE                     61452

// Text effects 219
#define IDC_TE_FONT                     1053
// The canvas test types into this field and the radius by the plain numbers 1101 and 1105, so
// renumbering either one means changing the test too.
#define IDC_TE_TEXT                     1101
#define IDC_TE_SIZE                     1102
#define IDC_TE_RADIUS                   1105
#define IDC_TE_ANGLE                    1107
#define IDC_TE_ROUND                    1108
#define IDC_TE_ROTATED                  1109
#define IDC_TE_HIGH                     1121
#define IDC_TE_MEDIUM                   1122
#define IDC_TE_LOW                      1123

// Positioning 220
#define IDC_POS_PREVIEW                 3
#define IDC_POS_LEFT                    1106
#define IDC_POS_TOP                     1045
#define IDC_POS_WIDTH                   1044
#define IDC_POS_HEIGHT                  1046
// When checked, Preview calls FitProportions after setting the typed rect.
#define IDC_POS_KEEP                    1112

// Serial print 221
#define IDC_SP_COPIES                   1111

// ---- cursors of the view (software cursor bitmaps by cursor index 0..5) --------------
#define IDB_CURSOR_MOVE                 190
// Ids 190 to 195 follow the cursor index in step: index 1 is 191, index 4 is 194. New bitmaps in
// between would break that match.
#define IDB_CURSOR_1                    191
#define IDB_CURSOR_2                    192
#define IDB_CURSOR_3                    193
#define IDB_CURSOR_4                    194
// Index 5, the value the view's m_cursorIndex starts with.
#define IDB_CURSOR_NONE                 195

// ---- windows ------------------------------------------------------------------------
#define IDW_RICHTEXT                    61453   // every rich text window
// Equal to ID_VIEW_SELECTION_BAR: MFC's standard show and hide handler finds a control bar by the
// command's id. The canvas test also finds the bar by the plain number 32817.
#define IDW_OUTLOOKBAR                  32817
#define IDW_MENUBAR                     59398
#define IDW_STATUSBAR                   59393
#define IDW_TEAROFF_COLOR               61454
#define IDC_FONT_COMBO                  61451
#define IDC_SIZE_COMBO                  61452

// ---- strings ------------------------------------------------------------------------
#define IDS_TOOLBAR_DEFAULT             101
#define IDS_LABEL_FRONT                 61447
#define IDS_LABEL_INSIDE                61448
// Back comes before CD here, but after it among the ID_PART_ commands and the IDS_ELEMENT_
// strings. Offset 2 from the front is therefore Back in this group and the CD in the other two.
#define IDS_LABEL_BACK                  61449
#define IDS_LABEL_CD                    61450
#define IDS_OUTLOOK_VIEW                62446
#define IDS_PATTERN_NORMAL              62448
// The order is not that of the Windows pen styles: dotted is offset 1 here, while PS_DOT is 2 and
// PS_DASH is 1.
#define IDS_PATTERN_DOTTED              62449
#define IDS_PATTERN_DASHED              62450
#define IDS_PATTERN_DASHDOT             62451
#define IDS_FILL_SOLID                  62452
// 62453 and 62454 are not used in this group, so a fill's string cannot be found by counting on
// from IDS_FILL_SOLID.
#define IDS_FILL_DIAGONAL               62455
#define IDS_FILL_CROSSED                62456
#define IDS_FILL_DIAGCROSSED            62457
#define IDS_FILL_NONE                   62458
#define IDS_ELEMENT_NOTHING             62459
#define IDS_ELEMENT_CURRENT             62460
#define IDS_ELEMENT_FRONT               62461
#define IDS_ELEMENT_INSIDE              62462
#define IDS_ELEMENT_CD                  62463
#define IDS_ELEMENT_BACK                62464

// ---- commands -----------------------------------------------------------------------
#define ID_TOOLBARS_PLACEHOLDER         32771
#define ID_USER_TOOLBAR_FIRST           32793
// The range includes both ends: 32793 to 32802 are ten ids, as many as ID_USER_TOOLBAR_BAR_FIRST
// to ID_USER_TOOLBAR_BAR_LAST.
#define ID_USER_TOOLBAR_LAST            32802
#define ID_TOOLS_ENTRY                  32805
#define ID_USER_TOOL_FIRST              32806
// Ten ids again, 32806 to 32815, directly after ID_TOOLS_ENTRY. A longer range would soon reach
// ID_VIEW_SELECTION_BAR at 32817.
#define ID_USER_TOOL_LAST               32815
#define ID_VIEW_SELECTION_BAR           32817
#define ID_VIEW_TOOLBOX                 32823
#define ID_PART_FRONT                   32824
#define ID_PART_INSIDE                  32825
#define ID_PART_CD                      32826
#define ID_PART_BACK                    32827
#define ID_CHAR_BOLD                    32828
#define ID_CHAR_ITALIC                  32829
#define ID_CHAR_UNDERLINE               32830
#define ID_CHAR_COLOR                   32831
#define ID_PARA_LEFT                    32832
#define ID_PARA_CENTER                  32833
#define ID_PARA_RIGHT                   32834
#define ID_INSERT_BULLET                32835
#define ID_OBJECT_TO_FRONT              32853
#define ID_OBJECT_TO_BACK               32854
#define ID_BACKGROUND_LOAD              32856
#define ID_BACKGROUND_ADJUST            32857
#define ID_PICTURE_ADJUST               32860
#define ID_LABEL_SETUP                  32862
#define ID_BACKGROUND_DELETE            32864
#define ID_OBJECT_SETTINGS              32868
#define ID_OBJECT_POSITION              32869
#define ID_SERIAL_PRINT                 32870
#define ID_OBJECT_DELETE                32871
#define ID_HELP_CONTENTS                32872
#define ID_VIEW_FORMATBAR               59396
// 59392 is 0xE800, the id MFC gives a frame's standard toolbar and its View command, so it lies
// far from the program's own commands, which start at 0x8000.
#define ID_VIEW_DEFAULT_TOOLBAR         59392
#define ID_USER_TOOLBAR_BAR_FIRST       59432
#define ID_USER_TOOLBAR_BAR_LAST        59441
