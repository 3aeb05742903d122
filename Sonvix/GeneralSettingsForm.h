// The "Allgemein" task page: seven program settings (naming of radio recordings, bandwidth,
// buffer underrun protection, skipping error messages, hiding the preview, the audio CD
// track pause and the default naming when reading audio). Loaded when the page is shown,
// stored by "Übernehmen" and whenever the page is left.
#pragma once
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "PageValues.h"
#include "SonvixForms.h"
#include "VixFormView.h"

class CGeneralSettingsForm : public CVixFormView {
    DECLARE_DYNAMIC(CGeneralSettingsForm)
public:
    enum { IDD = IDD_GENERAL_SETTINGS_FORM };
    CGeneralSettingsForm() : CVixFormView(IDD) {}

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    bool IsChanged() const { return m_bChanged; }
    // The user's music folder as the naming choices use it (before shortening).
    static CString MusicFolder();
    // The folder when it exists, else the user's own music folder.
    static CString ExistingFolderOrMusic(const CString& folder);

protected:
    void FillBandwidthChoices();
    void FillNamingChoices();
    void Load();
    void Apply();
    void ShowValues(const sonvix::GeneralSettings& values);
    sonvix::GeneralSettings ReadControls() const;
    void SetChanged(bool changed);
    void HideStartTaskGroups(int startTask);

    CKWFLabel m_labelRadio;
    CKWFLabel m_labelBurn;
    CKWFLabel m_labelRip;
    CKWFSkinButton m_defaultsButton;
    CKWFSkinButton m_undoButton;
    CKWFSkinButton m_applyButton;
    CKWFSkinButton m_backButton;
    sonvix::GeneralSettings m_loaded;
    bool m_bChanged = false;
    int m_nQuiet = 0;  // > 0 while the page itself writes into its controls

    afx_msg void OnDefaults();
    afx_msg void OnUndo();
    afx_msg void OnApply();
    afx_msg void OnBack();
    afx_msg void OnBandwidthChanged();
    afx_msg void OnKbitChanged();
    afx_msg void OnPregapChanged();
    afx_msg void OnOtherChanged();
    DECLARE_MESSAGE_MAP()
};
