#pragma once
// Kit pieces of the label editor under test: a dialog with a font combo (owner-drawn, as in
// the label editor's dialogs) and a plain-list font combo.
#define IDD_LABEL_FONTS 700
#define IDC_LABEL_FONT 701
#define IDC_LABEL_FONT_PLAIN 702
