// Control, toolbar, command, picture and string ids of the "Audiodateien bearbeiten" page
// (template 136).
#pragma once

// Controls of the template.
#define IDC_EDITOR_TOOLBAR_MAIN 174     // placeholder of the main toolbar (same id as its resource)
#define IDC_EDITOR_TOOLBAR_EFFECTS 175  // placeholder of the effects toolbar
#define IDC_EDITOR_CONTROL 1094         // placeholder of the editor control, then the control
#define IDC_EDITOR_STATUS_LABEL 1203
#define IDC_EDITOR_NAME_LABEL 1204
#define IDC_EDITOR_NAME 1205
#define IDC_EDITOR_FORMAT_LABEL 1206
#define IDC_EDITOR_FORMAT 1207
#define IDC_EDITOR_PROGRESS 1210
#define IDC_EDITOR_EDITOR_LABEL 1217

// Toolbar resources (button commands below; their pictures are strips of 16 x 16 images).
#define IDR_EDITOR_TOOLBAR_MAIN 174
#define IDR_EDITOR_TOOLBAR_EFFECTS 175

// Commands of the toolbar buttons; the string of the same id is "tooltip\nshort name".
#define ID_EDITOR_NEW 3000
#define ID_EDITOR_OPEN 3001
#define ID_EDITOR_SAVE 3002
#define ID_EDITOR_CUT 3003
#define ID_EDITOR_COPY 3004
#define ID_EDITOR_PASTE 3005
#define ID_EDITOR_UNDO 3007
#define ID_EDITOR_REDO 3008
#define ID_EDITOR_ZOOM_IN 3009
#define ID_EDITOR_ZOOM_OUT 3010
#define ID_EDITOR_ZOOM_DEFAULT 3011
#define ID_EDITOR_LEVEL_UP 3012
#define ID_EDITOR_LEVEL_DOWN 3013
#define ID_EDITOR_SILENCE 3014
#define ID_EDITOR_FADE_IN 3015
#define ID_EDITOR_FADE_OUT 3016
#define ID_EDITOR_INVERT 3017
#define ID_EDITOR_NORMALIZE 3018
#define ID_EDITOR_REVERSE 3019
#define ID_EDITOR_PLAY 3020
#define ID_EDITOR_PAUSE 3021
#define ID_EDITOR_STOP 3022
#define ID_EDITOR_RECORD 3023

// Section label icons: the status icon is the program's (the radio page's status section
// shows it too), the editor's is the page's own.
#define IDP_ICON_EDITOR_STATUS 213
#define IDP_ICON_EDITOR 220

// Strings.
#define IDS_EDITOR_SAVE_CHANGES 2185
#define IDS_EDITOR_FILTER_ALL 2216
#define IDS_EDITOR_FILTER_MPEG 2217
#define IDS_EDITOR_FILTER_OGG 2218
#define IDS_EDITOR_FILTER_AVI 2219
#define IDS_EDITOR_FILTER_WMA 2220
#define IDS_EDITOR_FILTER_CDA 2221
#define IDS_EDITOR_FILTER_WAV 2222
#define IDS_EDITOR_FILTER_G72X 2223
#define IDS_EDITOR_FILTER_VOX 2224
#define IDS_EDITOR_FILTER_RAW 2225
#define IDS_EDITOR_SAMPLES 2320
#define IDS_EDITOR_DAMAGED 2226

// The recorder page's question, asked when a typed name gets its extension and names a file.
#define IDS_EDITOR_FILE_EXISTS 2275
