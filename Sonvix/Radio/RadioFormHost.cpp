// The radio form's default host (see RadioFormHost.h).
#include "RadioFormHost.h"

#include "BCGWorkspace.h"

namespace {

IRadioFormHost g_defaultHost;
// Borrowed pointer, never deleted here: an installed host has to outlive its use, or be taken out
// first with SetRadioFormHost(nullptr). Null makes RadioFormHost fall back to g_defaultHost, so
// callers get a usable reference at any time.
IRadioFormHost* g_host = nullptr;

}  // namespace

IRadioFormHost& RadioFormHost()
{
    return g_host != nullptr ? *g_host : g_defaultHost;
}

void SetRadioFormHost(IRadioFormHost* host)
{
    g_host = host;
}

void IRadioFormHost::SetCaptionAndTip(LPCSTR caption, LPCSTR tip)
{
    // Both texts are kept before the window is looked up, so they can be read back even when there
    // is no main window yet.
    m_strCaption = caption;
    m_strTip = tip;
    CWnd* main = AfxGetMainWnd();
    if (main != nullptr && main->GetSafeHwnd() != nullptr)
        main->SetWindowText(caption);
}

int IRadioFormHost::MessageBox(UINT stringId, UINT type)
{
    m_nLastBoxId = int(stringId);
    return AfxMessageBox(stringId, type);
}

int IRadioFormHost::MessageBoxText(LPCSTR text, UINT type)
{
    m_strLastBoxText = text;
    return AfxMessageBox(text, type);
}

BOOL IRadioFormHost::OpenFile(LPCSTR path)
{
    (void)path;
    return FALSE;
}

void IRadioFormHost::ShowContextMenu(HMENU popup, CPoint point, CWnd* owner)
{
    // With a menu manager present it shows the popup; otherwise the plain Windows menu does.
    if (g_pContextMenuManager != nullptr) {
        g_pContextMenuManager->ShowPopupMenu(popup, point.x, point.y, owner, TRUE);
        return;
    }
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, owner->GetSafeHwnd(), nullptr);
}
