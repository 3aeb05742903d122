/*
 * Numeric resource ids: one for a dialog, two for controls.
 */
#pragma once
#define IDD_HOST 400
#define IDC_PLACEHOLDER 4001
#define IDC_NOTE 4002
