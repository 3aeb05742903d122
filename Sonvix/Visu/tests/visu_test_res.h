// The test dialog: placeholders for the audio components.
#pragma once
#define IDD_VISU_TEST 3100
#define IDC_VISU_PH_EDITOR 3101
#define IDC_VISU_PH_DISPLAY 3102
#define IDC_VISU_PH_VISUALIZATION 3103
#define IDC_VISU_PH_EX 3104
#define IDC_VISU_PH_TRIO 3105
#define IDC_VISU_TRIO_DISPLAY 3106
#define IDC_VISU_TRIO_VISUALIZATION 3107
#define IDC_VISU_TRIO_EX 3108
