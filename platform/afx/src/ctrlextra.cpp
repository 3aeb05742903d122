// Members of the control wrappers that take more than one message: drag images and
// indirect image drawing.
#include "afxwin.h"

// Wraps two image list operations that need a structure or an out value besides the message. The
// drag image comes back in a new CImageList that the caller must delete, or as null on failure, in
// which case lpPoint is left untouched.
CImageList* CListCtrl::CreateDragImage(int nItem, LPPOINT lpPoint)
{
    POINT pt{};
    HIMAGELIST h = (HIMAGELIST)SendMessage(LVM_CREATEDRAGIMAGE, (WPARAM)nItem, (LPARAM)&pt);
    if (!h)
        return nullptr;
    if (lpPoint)
        *lpPoint = pt;
    CImageList* pList = new CImageList;
    pList->Attach(h);
    return pList;
}

BOOL CImageList::DrawIndirect(CDC* pDC, int nImage, POINT pt, SIZE sz, POINT ptOrigin, UINT fStyle, DWORD dwRop,
                              COLORREF rgbBack, COLORREF rgbFore, DWORD fState, DWORD Frame, COLORREF crEffect)
{
    IMAGELISTDRAWPARAMS p{};
    // The size tells the common controls library which version of the structure it gets.
    p.cbSize = sizeof p;
    p.himl = m_hImageList;
    p.i = nImage;
    p.hdcDst = pDC ? pDC->GetSafeHdc() : nullptr;
    p.x = pt.x;
    p.y = pt.y;
    p.cx = sz.cx;
    p.cy = sz.cy;
    p.xBitmap = ptOrigin.x;
    p.yBitmap = ptOrigin.y;
    p.rgbBk = rgbBack;
    p.rgbFg = rgbFore;
    p.fStyle = fStyle;
    p.dwRop = dwRop;
    p.fState = fState;
    p.Frame = Frame;
    p.crEffect = crEffect;
    return ImageList_DrawIndirect(&p);
}
