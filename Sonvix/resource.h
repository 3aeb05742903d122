/*
 * Defines one string ID, 57344 (0xE000), equal to MFC's AFX_IDS_APP_TITLE.
 */
#pragma once
#define IDS_APP_TITLE 57344
