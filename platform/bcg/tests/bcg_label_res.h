#pragma once
// Kit pieces of the label editor under test: a dialog with a font combo (owner-drawn, as in
// the label editor's dialogs) and a plain-list font combo.
#define IDD_LABEL_FONTS 700
#define IDC_LABEL_FONT 701
#define IDC_LABEL_FONT_PLAIN 702
// Frame with menu 710 ("&Datei": 711, "&Ansicht": sub-menu "&Symbolleisten" with the
// placeholder 712), outlook bar commands 713/714.
#define IDR_LABEL_FRAME 710
#define ID_LABEL_NEW 711
#define ID_LABEL_TOOLBARS 712
#define ID_LABEL_PART_A 713
#define ID_LABEL_PART_B 714
#define ID_LABEL_FROM_HOOK 715
