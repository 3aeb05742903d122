// The document and view classes of the label editor's template. Until the label document
// and view join the program, a plain document and an empty view stand in. The real classes
// replace these two names.
#pragma once

#include <afxdoc.h>
#include <afxwin.h>

class CPlakdorStandInView : public CView {
    DECLARE_DYNCREATE(CPlakdorStandInView)
public:
    void OnDraw(CDC* pDC) override;
};

class CPlakdorStandInDoc : public CDocument {
    DECLARE_DYNCREATE(CPlakdorStandInDoc)
};
