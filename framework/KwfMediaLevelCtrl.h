// A horizontal meter of how much of a disc a compilation fills: a scale in megabytes for a
// CD, a DVD or a double-layer DVD, three background zones, the used size as a bar in the zone
// colours, ticks and (when there is room) labels. Painting records whether the used size ran
// into the last zone.
#pragma once

#include <afxwin.h>

class CKwfMediaLevelCtrl : public CWnd {
    DECLARE_DYNCREATE(CKwfMediaLevelCtrl)
public:
    CKwfMediaLevelCtrl() = default;
    ~CKwfMediaLevelCtrl() override = default;

    // The scale of a medium kind (0 CD, 1 DVD, 2 double-layer DVD; others: CD).
    struct Scale {
        int lowerMark, upperMark, scaleEnd, tickUnit;
        bool gigabytes;
    };
    static Scale ScaleOf(int kind);

    void SetUsedSize(int megabytes, BOOL bRedraw);
    void SetMediumKind(int kind, BOOL bRedraw);

    int m_nUsedSize = 0;
    int m_nMediumKind = 1;
    int m_bOverCapacity = 0;
    COLORREF m_clrZone1Bk = 0xDCFFDC, m_clrZone2Bk = 0xDCFFFF, m_clrZone3Bk = 0xDCDCFF;
    COLORREF m_clrZone1 = 0x00FF00, m_clrZone2 = 0x00FFFF, m_clrZone3 = 0x0000FF;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
