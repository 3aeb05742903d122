// The burn page's "Einstellungen" dialog: it repeats the page's choices (target format,
// writer, speed, eject, disc name), which the page takes back after OK, and sets the two
// program-wide burn options, buffer-underrun protection and the audio CD track pause, which
// OK stores at once.
#pragma once

#include "DiscJob.h"
#include "KWFDriveCombo.h"
#include "KWFLabel.h"
#include "KWFResizeableDialog.h"
#include "KWFSkinButton.h"

class CKwfMediaLevelCtrl;

class CDlgQuorinCDBurnSettings : public CKWFResizeableDialog, public VAVWriterEvents {
public:
    explicit CDlgQuorinCDBurnSettings(CWnd* pParent);

    // VAVWriterEvents: the writer changed.
    void OnWritersChanged(int what) override;

    // Exchanged with the page: set before DoModal, read after OK.
    CKwfMediaLevelCtrl* m_pMeter = nullptr;  // the page's meter (its scale follows the format at once)
    int m_nWriter = -1;
    int m_nSpeed = -1;
    bool m_bAudio = false;
    bool m_bData = true;
    bool m_bEject = true;
    CString m_strDiscName;

    // The track pause as typed: its leading digits (none: 0).
    static int ParsePregap(const CString& text);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    afx_msg void OnWriterChanged();
    afx_msg void OnAudio();
    afx_msg void OnData();
    DECLARE_MESSAGE_MAP()

    CKWFPhyDriveCombo* WriterCombo() const;

    CKWFPhyDriveDoc m_doc;
    CComboBox m_speed;
    CKWFLabel m_targetLabel, m_createLabel, m_writerLabel;
    CKWFSkinButton m_ok, m_cancel;
};
