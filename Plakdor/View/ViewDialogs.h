// Dialogs of the label view: positioning of one object (220) and serial print (221).
#pragma once

#include <afxwin.h>

#include "LabelObject.h"

// Shows the object's rect in 0.1 mm (left, top, width, height). "Preview" writes the rect
// into the object at once (and fits its proportions when "Keep proportions" is checked);
// OK leaves the rect in m_rect for the view; Cancel puts the rect of the opening back.
class CPositionDlg : public CDialog {
public:
    CPositionDlg(CLabelObject* object, CWnd* view, CWnd* parent = nullptr);
    CRect m_rect;
    BOOL m_keep = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPreview();
    DECLARE_MESSAGE_MAP()

    bool ReadRect();
    void Repaint();

    CLabelObject* m_object;
    CWnd* m_view;
    CRect m_opened;
};

class CSerialPrintDlg : public CDialog {
public:
    explicit CSerialPrintDlg(CWnd* parent = nullptr);
    int m_copies = 1;  // 0..100

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
