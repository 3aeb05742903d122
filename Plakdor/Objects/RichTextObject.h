// A block of formatted text on a label (type 5): a rich edit view living as a hidden child
// window of the part's view and, inside it, the label object placed on the part.
#pragma once

#include <afxrich.h>

#include "LabelObject.h"

#include <string>

class CRichTextObject;

// The label object of a rich text view.
class CRichTextPart : public CLabelObject {
public:
    explicit CRichTextPart(CRichTextObject* owner) : m_owner(owner) { type = kTypeRichText; }

    int TypeId() const override { return kTypeRichText; }
    int MouseDown(CPoint) override { return 0; }
    int MouseMove(CPoint, UINT) override { return 0; }
    int MouseUp(CPoint p) override;  // in-place editing
    void Draw(CDC* pDC) override;
    void SetSelected(BOOL b) override;
    void SetActive(BOOL b) override;
    void SetRect(const CRect& r) override;
    int HitTest(CPoint p) override;  // inside the rect less 3 on each side
    CLabelObject* Copy() const override;
    void CopyInto(CLabelObject* target) const override;
    void Serialize(CArchive& ar) override;  // the body, then the RTF pieces

    CRichTextObject* Owner() const { return m_owner; }
    BOOL m_shown = FALSE;  // the edit window is shown for in-place editing

private:
    CRichTextObject* m_owner;
};

class CRichTextObject : public CRichEditView {
    DECLARE_DYNAMIC(CRichTextObject)
public:
    static constexpr UINT kWindowId = 61453;
    static constexpr int kClassMarker = 123;

    // Makes the object as a hidden child window of the part's view (window id 61453).
    static CRichTextObject* CreateIn(CLabelPart* part, const CRect& rect = CRect(0, 0, 20, 20));
    // Stores the part and makes the window as a child of the part's view.
    BOOL AttachToPart(CLabelPart* part, const CRect& rect = CRect(0, 0, 20, 20));

    CRichTextPart& Part() { return m_part; }
    const CRichTextPart& Part() const { return m_part; }
    CLabelPart* LabelPart() const { return m_labelPart; }
    // Finds the rich text object of a label object, or nullptr.
    static CRichTextObject* FromObject(CLabelObject* o);

    // The whole text as RTF, and replaced by RTF.
    std::string GetRtf() const;
    void SetRtf(const std::string& rtf);
    // The whole text replaced by plain text in the format, paragraph aligned, caret at the start.
    void SetPlainText(LPCSTR text, const CHARFORMAT2A& cf, WORD align);

    int m_nClassMarker = kClassMarker;  // the format bar recognises rich text views by it

protected:
    CRichTextObject();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnPaint();
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCharColor();
    afx_msg void OnIgnoredCommand(UINT) {}
    afx_msg void OnDeleteKey();
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    CRichTextPart m_part;
    CLabelPart* m_labelPart = nullptr;
};
