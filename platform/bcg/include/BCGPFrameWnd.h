// The UI kit's frame window: the framework's frame whose commands also reach its bars and
// whose closing takes a popup menu shown for it along.
#pragma once

#include <afxwin.h>
#include <afxframe.h>

class CBCGFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CBCGFrameWnd)
public:
    CBCGFrameWnd() = default;

    // View, frame and application first (the framework's order), then the frame's bars.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};
