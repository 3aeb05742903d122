// Dialog templates of the task pages (each has the header label 1010).
#pragma once
#define IDD_IRADIO_FORM 139
#define IDD_GENERAL_SETTINGS_FORM 145
#define IDD_MANAGE_VIEWS_FORM 140
#define IDD_UPDATE_FORM 141
#define IDD_ABOUT_FORM 129
#define IDD_CAPTURE_FORM 137
#define IDD_EDIT_FORM 136
#define IDD_CDCOPY_FORM 134
#define IDD_CONVERT_FORM 138
#define IDD_CDBURN_FORM 133
#define IDD_BLANKDISC_FORM 135
#define IDD_CONVERT_DVD_FORM 310
// Update check dialog, update, settings, views and about pages.
#include "PagesRes.h"
