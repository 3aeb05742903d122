// The UI kit's splitter: the static splitter with flat bars in the kit's face colours.
#pragma once

#include <afxwin.h>

class CBCGSplitterWnd : public CSplitterWnd {
    DECLARE_DYNAMIC(CBCGSplitterWnd)
public:
    CBCGSplitterWnd();
    ~CBCGSplitterWnd() override;

    // Bars, boxes and intersections are filled with the bar face colour without edges; the
    // border round a pane is a one-pixel frame in the bar shadow colour. Without a DC the
    // part is only invalidated.
    void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override;
};
