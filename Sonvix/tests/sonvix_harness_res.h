#pragma once
// The profile name of the application harness in test programs (the program's is "Sonvix2").
#define IDS_HARNESS_PROFILE 2990
