// The "CD Kopieren" task page: the user picks a source drive, a target drive and an
// image path; Start has the copy engine read the source disc into the image and write the
// image to a blank disc in the target drive, or, without a source drive, write the existing
// image. The engine is loaded anew at every start and shows its own operation dialog.
#pragma once

#include <vector>

#include "CopyEngineApi.h"
#include "KWFDriveCombo.h"
#include "KWFEditFileOrFolder.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "OptavoDevices.h"
#include "SonvixForms.h"
#include "VixFormView.h"

// One engine device as the page knows it.
struct CopyDriveRecord {
    CString name = "?";                  // the text the drive choosers show
    bool writable = false;               // the program's record allows writing
    CopyEngineDevice* device = nullptr;  // null when the engine has no such device
};

// The capability flags of the program's device record copied into an engine device's
// capability bytes (the other bits keep their values).
void CopyDeviceCapabilities(const BYTE flags[16], BYTE* device);

class CCDCopyForm : public CVixFormView {
    DECLARE_DYNAMIC(CCDCopyForm)
public:
    enum { IDD = IDD_CDCOPY_FORM };

    CCDCopyForm();
    ~CCDCopyForm() override;

    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* pDX) override;

    bool IsEngineLoaded() const { return m_pManager != nullptr; }

protected:
    struct Engine {
#define SV_COPY_ENGINE_MEMBER(name) FARPROC name = nullptr;
        COPYENGINE_EXPORTS(SV_COPY_ENGINE_MEMBER)
#undef SV_COPY_ENGINE_MEMBER
    };

    void UnloadEngine();
    bool LoadEngine();
    void RebuildRecords(bool rescan);
    CopyDriveRecord FindRecord(const CString& name) const;
    CString EngineName(CopyEngineDevice* device) const;
    bool CopyProcedure();
    bool ReadStep();
    bool WriteImage();
    bool PrepareTarget();
    void UpdateDiscName();

    afx_msg void OnViaImage();
    afx_msg void OnImageChanged();
    afx_msg void OnDriveChanged();
    afx_msg void OnUpdateDiscName();
    afx_msg void OnStart();
    DECLARE_MESSAGE_MAP()

    CKWFDriveComboBox m_source, m_target;
    CKWFEditFileOrFolder m_imageEdit;
    CKWFSkinButton m_start;
    CKWFLabel m_header, m_targetHeader, m_labels[5];
    CString m_strImage;
    CString m_strDiscName;
    BOOL m_bViaImage = TRUE;
    std::vector<CopyDriveRecord> m_records;
    HMODULE m_hEngine = nullptr;
    Engine m_engine;
    CopyDeviceManager* m_pManager = nullptr;
    CopyOperationRecord m_op{};
    int m_nRuns = 0;
    bool m_bTargetRefused = false;  // the user gave the target up: the copy was cancelled
    Optavo::BurnerGrabberRef m_sourceDrive, m_targetDrive;
};
