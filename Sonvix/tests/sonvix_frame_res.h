#pragma once
// The frame tests' own profile name (the program's is "Sonvix2").
#define IDS_FRAMETEST_PROFILE 2990
