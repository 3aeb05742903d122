/*
 * Plain numeric ids for one dialog, its controls and a string.
 */
#pragma once
#define IDD_CONTROLS 300
#define IDC_BUDDY 3001
#define IDC_SPIN 3002
#define IDC_TIME 3003
#define IDS_CELL_THREE 3101
