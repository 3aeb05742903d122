// Ids of the chooser tests' dialog and size table (kwf_choosers.rc).
#pragma once
#define IDD_CHOOSERS 4100
#define IDC_DRIVES 4101
#define IDC_PHYDRIVE 4102
#define IDC_SIZES 4103
#define IDS_SIZE_TABLE 4200  // count, then "<bytes> <text>" entries 4201..
