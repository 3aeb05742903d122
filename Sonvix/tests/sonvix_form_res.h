/*
 * Resource ids for the form test; CTestForm hands 900 to CVixFormView.
 */
#pragma once
#define IDD_TEST_FORM 900
#define IDC_TEST_WITH_TIP 901
#define IDC_TEST_NO_TIP 902
