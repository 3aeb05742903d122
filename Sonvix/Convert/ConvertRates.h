// The conversion's sample-rate and bitrate lists: filling a combo box with them, selecting
// an entry by its value and reading the selected value.
#pragma once
#include <afxwin.h>

namespace convertrates {

// Sample rates in Hz, highest first (item data); texts from the string table.
constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 6000};
// Bitrates in kbit/s, highest first; the list with "Keine" adds 0 at the end.
constexpr int kBitrates[] = {350, 320, 256, 224, 192, 160, 128, 112, 96, 80, 64, 56, 48, 40, 32, 24, 16, 8};

void FillSampleRates(CComboBox& combo);
void FillBitrates(CComboBox& combo, bool offerNone);
// The format lists of a window (channels, rate, bitrate, minimum, maximum) taken over from its
// controls and filled, each at its first entry.
void SetUpFormatLists(CWnd& parent, CComboBox& channels, CComboBox& rate, CComboBox& bitrate, CComboBox& minimum,
                      CComboBox& maximum);
// Selects the first entry whose item data equals the value; false (selection kept) when
// none does.
bool SelectByValue(CComboBox& combo, int value);
// The selected entry's kbit/s; 0 when nothing is selected.
int ReadBitrate(CComboBox& combo);
// The selected entry's Hz; 96000 when nothing is selected. The stereo flag maps nothing:
// the value is the list's own.
int ReadSampleRate(CComboBox& combo, bool stereo);
// A rate as the list shows it: whole kHz as "48 kHz", others with their decimals ("44,1 kHz").
CString RateText(int hz);

} // namespace convertrates
