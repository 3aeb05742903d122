// The label setup: the template list read from "labels.cde" in the install folder, the
// active template (profile "ActiveLabelType") and the "Label setup" dialog (215) with its
// template name dialog (228). The object lives as long as the view; it writes the file when
// it goes.
#pragma once

#include <afxwin.h>

#include "LabelTemplate.h"

#include <vector>

// The install folder of the suite (HKLM "Software\Morvent\Sonvix" "InstallDir", 64-bit view,
// at most 255 bytes), as stored: file names are appended without a separator. Empty when
// the value is missing or not a string.
CString PlakdorReadInstallDir();

// Where the templates are kept: "<InstallDir>labels.cde" when the suite's install folder is
// known. Without it (the label editor installed or started on its own), the user's copy in
// the application data folder ("<AppData>\Morvent\Sonvix2\Plakdor\labels.cde") when
// there is one, else a "labels.cde" beside the program when there is one, else the user's.
CString LabelTemplatePath();
// The user's copy in the application data folder (empty when the system names no such folder).
CString UserTemplatePath();

enum class TemplateFileState { kRead, kMissing, kUnreadable };
// Reads the template file (sharing allowed, at most 16 MB). The list is empty unless kRead.
TemplateFileState ReadTemplateFile(const char* path, std::vector<CLabelTemplate>& list);
// Writes the list through a temporary file in the same folder that then replaces the file.
bool WriteTemplateFile(const char* path, const std::vector<CLabelTemplate>& list);

class CTemplateNameDlg : public CDialog {
public:
    explicit CTemplateNameDlg(CWnd* parent = nullptr);
    CString m_name;
    static constexpr int kMaxName = 30;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CLabelSetupDlg : public CDialog {
public:
    explicit CLabelSetupDlg(CWnd* parent = nullptr);
    ~CLabelSetupDlg() override;

    // The edits of the positions and calibration go into the current record; a copy of it.
    CLabelTemplate CurrentTemplate();
    const std::vector<CLabelTemplate>& Templates() const { return m_list; }
    int ActiveIndex() const { return m_active; }
    TemplateFileState FileState() const { return m_fileState; }
    const CString& FilePath() const { return m_path; }
    // Writes the list to the file (on OK, and when the object goes). Skipped when the file
    // could not be read and the list was never changed, so a damaged file is not replaced
    // by an empty one. Without an install folder a file beside the program that cannot be
    // written gives way to the user's copy. False when nothing could be written; with
    // `report` the user is told then.
    bool WriteFile(bool report);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnTemplateChange();
    afx_msg void OnNew();
    afx_msg void OnErase();
    DECLARE_MESSAGE_MAP()

    void StoreEdits();
    void ShowFields();
    void TakeEditsFrom(const CLabelTemplate& t);
    void PutIntoList();

    std::vector<CLabelTemplate> m_list;
    CLabelTemplate m_current;
    int m_active = 0;
    // The dialog's values: positions A, B, C (left, top), calibration (left, top), types.
    double m_pos[6] = {};
    double m_calLeft = 0, m_calTop = 0;
    int m_types[3] = {kElementCurrent, kElementNothing, kElementNothing};
    CString m_path;
    TemplateFileState m_fileState = TemplateFileState::kMissing;
    bool m_changed = false;
    bool m_reported = false;  // a failed write of the present changes was reported
};
