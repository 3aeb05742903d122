// The UI kit's tasks pane records that the visual manager draws: a group (caption and
// interior) and a task (one line of a group).
#pragma once

#include <afxwin.h>

class CBCGTasksPane;

class CBCGTasksGroup : public CObject {
public:
    CBCGTasksGroup(LPCSTR lpszName = "", BOOL bIsSpecial = FALSE, HICON hIcon = nullptr)
        : m_strName(lpszName), m_hIcon(hIcon), m_bIsSpecial(bIsSpecial) {
        if (hIcon) {
            ICONINFO ii{};
            if (::GetIconInfo(hIcon, &ii)) {
                BITMAP bm{};
                ::GetObject(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
                m_sizeIcon = CSize(bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2);
                if (ii.hbmColor)
                    ::DeleteObject(ii.hbmColor);
                if (ii.hbmMask)
                    ::DeleteObject(ii.hbmMask);
            }
        }
    }

    CBCGTasksPane* m_pPane = nullptr;
    CString m_strName;
    HICON m_hIcon = nullptr;  // not owned
    CSize m_sizeIcon;
    BOOL m_bIsSpecial = FALSE;
    BOOL m_bIsCollapsed = FALSE;
    CRect m_rect;       // caption
    CRect m_rectGroup;  // interior
};

class CBCGTask : public CObject {
public:
    CBCGTask(CBCGTasksGroup* pGroup = nullptr, LPCSTR lpszName = "", int nIcon = -1, UINT uiCommandID = 0)
        : m_pGroup(pGroup), m_strName(lpszName), m_nIcon(nIcon), m_uiCommandID(uiCommandID) {}

    CBCGTasksGroup* m_pGroup;
    CString m_strName;
    int m_nIcon;
    UINT m_uiCommandID;
    BOOL m_bEnabled = TRUE;
    BOOL m_bIsBold = FALSE;
    CRect m_rect;
};

class CBCGTasksPane : public CWnd {
    DECLARE_DYNAMIC(CBCGTasksPane)
public:
    // Caption text offsets of the groups; -1 takes the visual manager's.
    int m_nGroupCaptionHorzOffset = -1;
    int m_nGroupCaptionVertOffset = -1;
    int m_nGroupCaptionHeight = 25;
};
