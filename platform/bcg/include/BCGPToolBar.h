// The UI kit's bars as far as drawing asks for them: the control bar base, toolbars, the
// menu bar and the bar of a popup menu.
#pragma once

#include <afxwin.h>

class CBCGControlBar : public CWnd {
    DECLARE_DYNAMIC(CBCGControlBar)
public:
    // A bar docked at the left or right (taller than wide).
    virtual BOOL IsVertical() const;
};

class CBCGToolBar : public CBCGControlBar {
    DECLARE_DYNAMIC(CBCGToolBar)
};

class CBCGMenuBar : public CBCGToolBar {
    DECLARE_DYNAMIC(CBCGMenuBar)
};

class CBCGPopupMenuBar : public CBCGToolBar {
    DECLARE_DYNAMIC(CBCGPopupMenuBar)
public:
    BOOL IsVertical() const override { return TRUE; }
};
