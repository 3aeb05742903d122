// Resources of the visualisation window: menu texts and commands.
#pragma once

#define IDS_VISU_FULLSCREEN 2267
#define IDS_VISU_SPLIT_FFT_GLASS 2363
#define IDS_VISU_SPLIT_FFT_FIRE 2364
#define IDS_VISU_SPLIT_OUTLINE 2369
#define IDS_VISU_SPLIT_ANALOG 2370
#define IDS_VISU_SPLIT_FFT_KRYPTONITE 2371
#define IDS_VISU_UNITED_FIRST 2372  // 2372..2377: the six pictures of the united channels
#define IDS_VISU_EQUALIZER_FIRST 2378  // 2378..2386: "Equalizer - 1" .. "Equalizer - 9"
#define IDS_VISU_NONE 2392

#define ID_VISU_NONE 32769
#define ID_VISU_FULLSCREEN 32770
#define ID_VISU_PRESET_FIRST 32771  // 32771..32790: presets 0..19
#define ID_VISU_PRESET_LAST 32790
