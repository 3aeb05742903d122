// CPalette and the palette calls of CDC.
#include "afxwin.h"

// Creates halftone palettes, counts a palette's entries and selects palettes into device contexts,
// each through the matching GDI call.
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

BOOL CPalette::CreateHalftonePalette(CDC* pDC)
{
    if (pDC && pDC->m_hDC)
        return Attach(::CreateHalftonePalette(pDC->m_hDC));
    // Without a usable DC the palette is made for the screen, whose DC is borrowed and released
    // again.
    HDC hScreen = ::GetDC(nullptr);
    BOOL bResult = Attach(::CreateHalftonePalette(hScreen));
    ::ReleaseDC(nullptr, hScreen);
    return bResult;
}

int CPalette::GetEntryCount()
{
    WORD nEntries = 0;
    if (!m_hObject || ::GetObject(m_hObject, sizeof nEntries, &nEntries) == 0)
        return 0;
    return nEntries;
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground)
{
    return CPalette::FromHandle(::SelectPalette(m_hDC, (HPALETTE)AfxSafeGdi(pPalette), bForceBackground));
}
