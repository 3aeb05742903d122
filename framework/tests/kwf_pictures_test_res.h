// Ids of the test pictures (kwf_pictures_test.rc).
#pragma once
#define IDP_TEST_ALPHA 101  // 20x12 PNG with an alpha ramp
#define IDP_TEST_KEY 102    // 8x8 PNG, magenta key pixels among known colours
#define IDB_TEST_RGB 103    // 13x7 24-bit bitmap
