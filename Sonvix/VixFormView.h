// Base of every task page in the main window's right pane: the header label (control 1010 of
// each form template), tooltips for the child controls, a form that never scrolls, and the
// shadowed top edge under the title bar.
#pragma once
#include "KWFLabel.h"
#include "KWFStackedView.h"
#include "FormLook.h"

#include <vector>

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
    // The children that get a tooltip; a form that is hidden when it is set up gets its
    // tooltips when the mouse first moves over it (most forms are never shown in a session).
    std::vector<HWND> m_toolTipChildren;
    bool m_bToolTipsPending = false;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
