// The sending program of the file chooser's drop test: a window "Quelle" with a list of the
// full paths given on the command line (all selected); dragging a row starts an OLE file
// drag of the selected paths, as a file manager does. Quits on WM_CLOSE.
#include <afxwin.h>

#include "KWFDragSource.h"

namespace {

class CSourceWnd : public CWnd {
public:
    CListCtrl m_list;
    DragSourceHelper m_helper;

    afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
    {
        *pResult = 0;
        BeginListCtrlDrag(pNMHDR, m_helper, "", 0, DROPEFFECT_COPY);
    }
    afx_msg void OnClose() { ::PostQuitMessage(0); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSourceWnd, CWnd)
    ON_NOTIFY(LVN_BEGINDRAG, 100, OnBeginDrag)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv)
{
    if (!AfxOleInit())
        return 2;
    CSourceWnd wnd;
    if (!wnd.CreateEx(WS_EX_TOPMOST,
                      AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1)), "Quelle",
                      WS_POPUP | WS_CAPTION | WS_VISIBLE, 620, 60, 360, 200, nullptr, nullptr))
        return 3;
    wnd.m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(8, 8, 340, 160), &wnd,
                      100);
    wnd.m_list.InsertColumn(0, "Pfad", LVCFMT_LEFT, 320);
    for (int i = 1; i < argc; ++i) {
        int row = wnd.m_list.InsertItem(i - 1, argv[i]);
        wnd.m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    CreateDragSourceHelper(wnd.m_helper);
    MSG msg;
    while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    wnd.DestroyWindow();
    return 0;
}
