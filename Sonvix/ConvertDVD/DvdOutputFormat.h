// The page's output choice: the entries of the format list, the quality steps each allows,
// and the encoding parameters and description that follow from format and step.
#pragma once

#include <afxwin.h>

// Item data of the format list's entries.
enum DvdFormatItem {
    kDvdItemMp3 = 0,
    kDvdItemMp3Variable = 1,
    kDvdItemOgg = 2,
    kDvdItemOggVariable = 3,
    kDvdItemWma = 4,
    kDvdItemWmaVariable = 5,
    kDvdItemWav = 6,
};

// Which MP3 encoders there are; at most one of the three is set (see Normalised).
struct DvdMp3Availability {
    bool basicAcm = false;
    bool advancedAcm = false;
    bool lame = false;

    bool Any() const { return basicAcm || advancedAcm || lame; }
    // LAME wins over both codecs, the advanced codec over the basic one.
    static DvdMp3Availability Normalised(bool basic, bool advanced, bool lameFound);
};

struct DvdOutputFormat {
    int channels = 2;
    int sampleRate = 44100;   // Hz
    int bitrate = 0;          // kbit/s; 0 for WAV
    bool variable = false;
    int quality = 0;          // (step + 1) x 200 while variable, else 0
    GUID outputKind = GUID_NULL;
};

// The format list's entries in order: string id and item data.
struct DvdFormatEntry {
    UINT stringId;
    int itemData;
};
int DvdFormatEntries(const DvdMp3Availability& mp3, DvdFormatEntry entries[7]);

// The slider's range for an entry, and the step clamped into what the entry allows.
void DvdQualityRange(int itemData, const DvdMp3Availability& mp3, int* low, int* high, int* step);

// The encoding parameters of an entry at a step.
DvdOutputFormat DvdComputeOutputFormat(int itemData, int step, const DvdMp3Availability& mp3);

// The description under the slider (string resources of the page).
CString DvdQualityDescription(int itemData, int step, const DvdOutputFormat& format);

// ".mp3", ".ogg", ".wma" or ".wav" by the output kind (".mp3" for any other).
LPCSTR DvdExtensionOf(const GUID& outputKind);
