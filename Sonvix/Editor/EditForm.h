// The "Audiodateien bearbeiten" task page: hosts the audio components' editor control and
// drives it from two toolbars (new, open, save, clipboard, undo, zoom, playback and
// recording; level, silence, fades, invert, normalise, reverse). It shows the file's name,
// format and length and a progress bar for the control's long operations, opens and saves
// through its own file dialogs, and keeps an opened MP3 file's ID3v1 tag to write it back
// after saving as MP3.
#pragma once
#include <afxctrls.h>

#include "BCGToolBar.h"
#include "KWFLabel.h"
#include "SonvixForms.h"
#include "VAVHelper.h"
#include "VixFormView.h"

// The sink of the editor control's events.
class VAVAudioEditor2Impl : public VAVEventSink<DIID_IVavEditorEvents> {
public:
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

protected:
    virtual void OnEditorProgress(long percent) = 0;
    virtual void OnEditorFinished() = 0;
};

class CEditForm : public CVixFormView, public VAVAudioEditor2Impl {
    DECLARE_DYNAMIC(CEditForm)
public:
    enum { IDD = IDD_EDIT_FORM };
    enum { TAG_SIZE = 128 };

    CEditForm();
    ~CEditForm() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;

protected:
    // EditForm.cpp: set-up, events, editing, transport, information fields.
    bool CreateToolbar(CBCGToolBar& bar, UINT id, bool alignBottom);
    void ReleaseEditor();
    void UpdateInformation();
    void OnEditorProgress(long percent) override;
    void OnEditorFinished() override;
    // The editor's sub-object in `slot` (one reference; raises a COM error).
    IUnknown* SubObject(int slot);
    void Edit(int slot);
    bool ResumeIfPaused();
    void Effect(int slot, long first = -1, long second = -1);

    // EditFormFile.cpp: new, open, save, the tag, the question to save.
    bool AskToSave(bool destroying);
    void NewDocument();
    void SaveDocument();
    void AppendTag();
    static CString MusicFolder();

    afx_msg void OnNew();
    afx_msg void OnOpen();
    afx_msg void OnSave();
    afx_msg void OnEditCommand(UINT id);
    afx_msg void OnZoomCommand(UINT id);
    afx_msg void OnEffectCommand(UINT id);
    afx_msg void OnPlay();
    afx_msg void OnPause();
    afx_msg void OnStop();
    afx_msg void OnRecord();
    afx_msg void OnUpdateToolbar(CCmdUI* pCmdUI);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CBCGToolBar m_mainBar, m_effectsBar;
    CProgressCtrl m_progress;
    CKWFLabel m_statusLabel, m_editorLabel;
    CWnd m_editorHost;
    IUnknown* m_pEditor = nullptr;
    DWORD m_dwEditorCookie = 0;

    CString m_strPath;       // the document's file (empty for a new one)
    CString m_strSavedPath;  // the file the running save writes
    bool m_bHasDocument = false;
    bool m_bModified = false;
    bool m_bPaused = false;
    bool m_bSaveRequested = false;
    bool m_bClosing = false;  // the page is being destroyed
    // While the editor's save call runs: its finished event waits for the call's result.
    bool m_bSaving = false;
    bool m_bFinishedWhileSaving = false;
    // The last 128 bytes of the last opened file; empty for a new document.
    unsigned char m_tag[TAG_SIZE] = {};
    bool m_bHasTag = false;
};
