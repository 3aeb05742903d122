// The "CD/DVD erstellen" task page: the user compiles files (audio CD: every file a track) or
// files and folders (data CD/DVD), watches the size on the capacity meter, picks a writer or
// an ".iso" image (the chooser's last entry), a speed and a disc name, and starts. The job
// runs as a TaskBurnCreatedTree in a modeless progress dialog; the page prepares it and
// resets itself when the dialog is closed.
#pragma once

#include <BCGToolBar.h>

#include <vector>

#include "DiscJob.h"
#include "KWFDeviceChangeHandler.h"
#include "KWFDriveCombo.h"
#include "KWFFileDropTarget.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "KWFTextProgressCtrl.h"
#include "KwfMediaLevelCtrl.h"
#include "OptavoWrap.h"
#include "SonvixForms.h"
#include "VixFormView.h"
#include "XListCtrl.h"

class CKWFTaskProgressDialog;
class TaskBurnCreatedTree;

class CCDBurnForm : public CVixFormView, public VAVWriterEvents, public DeviceChangeObserver {
    DECLARE_DYNAMIC(CCDBurnForm)
public:
    enum { IDD = IDD_CDBURN_FORM };
    // Audio files the page takes (extensions, lower case, run together).
    static const char kAudioExtensions[];

    CCDBurnForm();
    ~CCDBurnForm() override;

    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // VAVWriterEvents: shows the writers anew.
    void OnWritersChanged(int what) override;
    // DeviceChangeObserver: drives came or went.
    void OnDeviceChange(WPARAM wParam, LPARAM lParam) override;

    // One entry of the compilation.
    struct Entry {
        CString path;
        int mark = 0;  // set while entries are removed
    };

    bool IsAudioMode() const;
    // The drop target's filter (the instance's mode decides).
    static bool DropFilter(void* user, LPCSTR path);

protected:
    // ---- the compilation and its list (CDBurnFormList.cpp) --------------------------------
    void FillList();
    void RecomputeSizes();
    void RepaintSizeField();
    ULONGLONG AudioSize(LPCSTR path);
    void AppendPaths(const CStringArray& paths, bool foldersToo);
    void RemoveSelectedRows();
    void RemovePath(const CString& path);
    void MoveSelected(int delta);
    void EndRowDrag();
    void ShowContextMenu(CPoint screen);

    afx_msg void OnAddFiles();
    afx_msg void OnRemoveFiles();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg LRESULT OnFilesDropped(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRepaintSize(WPARAM wParam, LPARAM lParam);
    afx_msg void OnListBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);

    // ---- modes, writer, job (CDBurnForm.cpp) -------------------------------------------------
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    CKWFPhyDriveCombo* WriterCombo() const;
    bool IsImageEntrySelected() const;
    DWORD SelectedMediumType() const;
    void SetMediumKindFromDisc();
    void ResetForm(UINT statusId);
    void EnableJobControls(bool enable);
    void SetStatus(UINT statusId);
    // The library tree of the list's rows; false (with the row that failed, when one did)
    // when it cannot be made.
    bool BuildFileTree(CString* failedPath);

    afx_msg void OnStart();
    afx_msg void OnMore();
    afx_msg void OnAudioMode();
    afx_msg void OnDataMode();
    // The writer changed: its speeds and the meter's scale; for the image entry the file to
    // write, asked for when the user chose the entry.
    void OnWriterChanged(bool chosen);
    afx_msg void OnWriterSelected();
    afx_msg void OnDiscNameChanged();
    afx_msg void OnSettings();
    afx_msg void OnUpdateWhileBurning(CCmdUI* pCmdUI);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStopWriting(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressClosed(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    std::vector<Entry> m_compilation;
    CXListCtrl m_list;
    CImageList m_images;
    ULONGLONG m_totalSize = 0;
    CKwfMediaLevelCtrl m_meter;
    CKWFPhyDriveDoc m_writerDoc;
    CString m_imagePath;
    CComboBox m_speed;
    CBCGToolBar m_toolbar;
    CKWFLabel m_targetLabel, m_filesLabel, m_sizeLabel, m_writerLabel;
    CKWFSkinButton m_start, m_more, m_settings;
    CKWFTextProgressCtrl m_progress;
    bool m_bBusy = false;
    bool m_bBurning = false;
    bool m_bInitialised = false;
    CKWFTaskProgressDialog* m_pProgress = nullptr;
    TaskBurnCreatedTree* m_pTask = nullptr;  // owned by the dialog's task manager
    CKWFFileDropTarget* m_pDropTarget = nullptr;
    CImageList* m_pDragImage = nullptr;
    HCURSOR m_hRemoveCursor = nullptr;
    Optavo::FileTree m_fileTree;  // built at start, handed to the task
};
