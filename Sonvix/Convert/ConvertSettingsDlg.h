// The conversion page's "Einstellungen" dialog: the target format and its five parameter
// lists once more; OK hands the lists' selections back to the page. Its background is painted
// by the base dialog's layout mix-in: a background only reported as erased stays black under
// Wine, and the transparent labels vanish on it.
#pragma once
#include "KWFLabel.h"
#include "KWFResizeableDialog.h"
#include "KWFSkinButton.h"

class CDlgQuorinConvSettings : public CKWFResizeableDialog {
public:
    explicit CDlgQuorinConvSettings(CWnd* pParent = nullptr);
    ~CDlgQuorinConvSettings() override;

    // Set by the page before the dialog runs.
    int m_nFormat = 1;                 // 0 MP2, 1 MP3, 2 Ogg Vorbis, 3 WAV, 4 WMA; every radio click sets it
    IUnknown* m_pFormatObject = nullptr;  // the page's output format object, one reference (released here)
    CString m_strChannelsLabel;        // the page's "Kanäle:"
    CString m_strProfileLabel;         // "Profil:"
    int m_nWmaProfile = 1;
    // Selection indices of the lists 1075, 1064, 1066, 1069 and 1073; OK rewrites them.
    int m_selections[5] = {};

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void ChangeFormat(int format, bool exchangeFirst);
    afx_msg void OnFormatClicked(UINT id);
    DECLARE_MESSAGE_MAP()

    CKWFLabel m_formatLabel;
    CKWFSkinButton m_ok;
    CComboBox m_channelsCombo, m_rateCombo, m_bitrateCombo, m_minCombo, m_maxCombo;
    // The values the exchange moves (only used inside the dialog).
    int m_nChannels = 2;
    int m_nSampleRate = 44100;
    int m_nBitrate = 192;
    int m_nMinBitrate = 0;
    int m_nMaxBitrate = 0;
};
