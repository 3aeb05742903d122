// The conversion's rate lists (see ConvertRates.h).
#include "ConvertRates.h"

#include "ConvertResource.h"

namespace convertrates {

namespace {

// Fills the rate and bitrate combo boxes with texts from the string table and keeps each number as
// item data, so selecting and reading go by value and not by position. The fillers walk tables
// that run downwards against string IDs that run upwards, so a table and its strings must change
// together.
CString Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

void Add(CComboBox& combo, UINT textId, int value)
{
    // The returned index keeps the value with its text even if the list sorts; a negative one
    // means nothing was added.
    const int item = combo.AddString(Text(textId));
    if (item >= 0)
        combo.SetItemData(item, DWORD_PTR(value));
}

} // namespace

void FillSampleRates(CComboBox& combo)
{
    combo.ResetContent();
    // The strings run from 6 kHz (2186) up to 48 kHz (2195); the list from the highest.
    const int n = int(sizeof kRates / sizeof kRates[0]);
    for (int i = 0; i < n; ++i)
        Add(combo, UINT(IDS_CONV_RATE_FIRST + n - 1 - i), kRates[i]);
}

void FillBitrates(CComboBox& combo, bool offerNone)
{
    combo.ResetContent();
    const int n = int(sizeof kBitrates / sizeof kBitrates[0]);
    // With 18 bitrates, i = 0 (350) takes the first ID plus 17 and i = 17 (8) the first ID itself.
    for (int i = 0; i < n; ++i)
        Add(combo, UINT(IDS_CONV_BITRATE_FIRST + n - 1 - i), kBitrates[i]);
    if (offerNone)
        Add(combo, IDS_CONV_NONE, 0);
}

bool SelectByValue(CComboBox& combo, int value)
{
    const int count = combo.GetCount();
    for (int i = 0; i < count; ++i) {
        if (int(combo.GetItemData(i)) == value) {
            combo.SetCurSel(i);
            return true;
        }
    }
    return false;
}

int ReadBitrate(CComboBox& combo)
{
    const int sel = combo.GetCurSel();
    return sel == CB_ERR ? 0 : int(combo.GetItemData(sel));
}

int ReadSampleRate(CComboBox& combo, bool stereo)
{
    (void)stereo;
    const int sel = combo.GetCurSel();
    // 96000 is not in kRates, so SelectByValue finds no entry for it and leaves the selection
    // alone.
    return sel == CB_ERR ? 96000 : int(combo.GetItemData(sel));
}

void SetUpFormatLists(CWnd& parent, CComboBox& channels, CComboBox& rate, CComboBox& bitrate, CComboBox& minimum,
                      CComboBox& maximum)
{
    // The channel list is only attached here, since its entries depend on the format.
    channels.SubclassDlgItem(IDC_CONV_CHANNELS, &parent);
    rate.SubclassDlgItem(IDC_CONV_RATE, &parent);
    bitrate.SubclassDlgItem(IDC_CONV_BITRATE, &parent);
    minimum.SubclassDlgItem(IDC_CONV_MIN, &parent);
    maximum.SubclassDlgItem(IDC_CONV_MAX, &parent);
    FillSampleRates(rate);
    FillBitrates(bitrate, false);
    FillBitrates(minimum, true);
    FillBitrates(maximum, true);
    for (CComboBox* combo : {&rate, &bitrate, &minimum, &maximum})
        combo->SetCurSel(0);
}

CString RateText(int hz)
{
    CString text;
    if (hz % 1000 == 0) {
        text.Format("%d kHz", hz / 1000);
        return text;
    }
    CString fraction;
    // Three digits keep the leading zero: 22050 gives "050", trimmed to "05", so "22,05 kHz".
    // Whole kHz have returned already, so the trim leaves at least one digit.
    fraction.Format("%03d", hz % 1000);
    fraction.TrimRight('0');
    text.Format("%d,%s kHz", hz / 1000, LPCSTR(fraction));
    return text;
}

} // namespace convertrates
