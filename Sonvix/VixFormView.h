// Base of every task page in the main window's right pane: the header label (control 1010 of
// each form template), tooltips for the child controls, a form that never scrolls, and the
// shadowed top edge under the title bar.
#pragma once
#include "KWFLabel.h"
#include "KWFStackedView.h"
#include "FormLook.h"

namespace sonvix {
// The colours the forms share (held once for the program).
FormLook& ProgramFormLook();
} // namespace sonvix

#define IDC_FORM_HEADER 1010

class CVixFormView : public CStackedFormView {
    DECLARE_DYNAMIC(CVixFormView)
public:
    explicit CVixFormView(UINT nIDTemplate);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnInitialUpdate() override;
    bool ValidatePages() override { return false; }
    bool QueryPages() override { return false; }
    bool OnDrawBackgroundImages(Gdiplus::Graphics* pGraphics, const RECT& rect) override;
    bool OnFillBackground(Gdiplus::Graphics* pGraphics, const RECT& rect) override;

protected:
    CKWFLabel m_header;
    CToolTipCtrl m_toolTip;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
