// The label document: four parts (front cover, inside of the cover, CD label, back cover),
// the active part, the edit controller with the undo history, and the ".pkd" file.
#pragma once

#include <afxdoc.h>

#include "EditController.h"
#include "LabelPage.h"

#include <memory>
#include <vector>

class CPlakdorDoc : public CDocument {
    DECLARE_DYNCREATE(CPlakdorDoc)
public:
    enum PartIndex { kPartFront = 0, kPartInside = 1, kPartCd = 2, kPartBack = 3, kPartCount = 4 };

    CPlakdorDoc();
    ~CPlakdorDoc() override;

    CLabelPage* Part(int index) const;
    CLabelPage* ActivePart() const { return m_active; }
    int ActiveIndex() const { return m_active->Index(); }
    // Makes a part active (drops the current part's selection, applies the toolbox's
    // current properties to the new part, redraws the views).
    void SetActivePart(int index);
    CEditController& Controller() { return m_controller; }

    // For each user action of a view: marks the document modified, points the controller
    // at the active part and gives the part the view as its window.
    CEditController* GetController(CView* view);
    // The toolbox of every part (filled in by the view; null when it goes).
    void SetToolbox(ILabelToolbox* toolbox);
    // Every object of the four parts gets the serial index (printing).
    void SetSerialIndex(int n);
    // A view calls this while its window still exists (WM_DESTROY): the parts, the history
    // and the clipboard let go of the rich text windows living in it.
    void ViewGoing(CView* view);

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCSTR lpszPathName) override;
    // Changed: the label differs from what was last made new, opened or saved. (Every user
    // action marks the document; a look at the label or a step taken back changes nothing.)
    BOOL IsModified() override;
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;
    // Before a frame closes: its views go, so the objects living in them go first.
    void PreCloseFrame(CFrameWnd* pFrame) override;

    afx_msg void OnEditUndo();
    afx_msg void OnEditRedo();
    afx_msg void OnPart(UINT id);
    afx_msg void OnUpdatePart(CCmdUI* pCmdUI);

    static constexpr UINT kCmdUndo = 57643;
    static constexpr UINT kCmdRedo = 57644;
    static constexpr UINT kCmdPartFirst = 32824;  // 32824..32827: parts 0..3

private:
    void ClearAll();
    void GiveFirstView();
    void ApplyToolboxProps();
    void ForgetPreviousLabel();
    void StorePart(CArchive& ar, CLabelPage* part);
    // The label as it is stored; false when it cannot be stored.
    bool StoredBytes(std::vector<BYTE>& out);
    void KeepStoredState();
    void LoadFile(CArchive& ar);
    void RebuildAfterLoad();

    std::unique_ptr<CLabelPage> m_parts[kPartCount];
    CLabelPage* m_active = nullptr;
    CEditController m_controller;
    ILabelToolbox* m_toolbox = nullptr;
    std::vector<BYTE> m_storedState;  // the label when it was last made new, opened or saved

    DECLARE_MESSAGE_MAP()
};
