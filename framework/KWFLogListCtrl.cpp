/*
 * Shows log entries as rows of a three-column report list. SetupColumns has to run first: it
 * builds the image list, measures the time column and records in m_nReservedWidth the width the
 * text column must leave free. AddEntry then appends rows, and FitTextColumn, run at the end of
 * the setup and again on WM_SIZE, gives the text column what remains.
 */
#include "KWFLogListCtrl.h"

#include "KWFAppUtil.h"
#include "KWFResource.h"
#include "KWFTimeUtil.h"

namespace {

constexpr DWORD kTimeFlags = KWF_DT_SECONDS | KWF_DT_TIME | KWF_DT_DATE | KWF_DT_LONGYEAR;  // 43

}  // namespace

IMPLEMENT_DYNAMIC(CKWFLogListCtrl, CBCGListCtrl)

BEGIN_MESSAGE_MAP(CKWFLogListCtrl, CBCGListCtrl)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CKWFLogListCtrl::CKWFLogListCtrl() = default;

CKWFLogListCtrl::~CKWFLogListCtrl() = default;

void CKWFLogListCtrl::SetupColumns()
{
    const int cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
    // The image list is created once; a second call rebuilds only the columns.
    if (!m_images.GetSafeHandle()) {
        HDC screen = ::GetDC(nullptr);
        const int bits = screen ? ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES) : 32;
        if (screen)
            ::ReleaseDC(nullptr, screen);
        const UINT colour = bits >= 24 ? ILC_COLOR32 : ILC_COLOR4;
        if (m_images.Create(cx, cy, colour | ILC_MASK, 3, 1)) {
            CBitmap icons;
            if (icons.LoadBitmap(IDB_KWF_LOG_ICONS))
                m_images.Add(&icons, RGB(255, 0, 255));
        }
    }
    SetBkColor(::GetSysColor(COLOR_WINDOW));
    SetImageList(&m_images, LVSIL_SMALL);
    ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_AUTOARRANGE | LVS_SHAREIMAGELISTS);

    // DeleteColumn fails when no column is left, which ends the loop.
    while (DeleteColumn(0)) {
    }
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    // The current time in the rows' own format serves as the measuring sample, with 20 pixels
    // added as air.
    CString sample;
    FormatDateTime(sample, now, kTimeFlags);
    const int timeWidth = (int)SendMessage(LVM_GETSTRINGWIDTHA, 0, (LPARAM)(LPCSTR)sample) + 20;
    InsertColumn(0, "", LVCFMT_CENTER, 20);
    InsertColumn(1, LoadText(IDS_KWF_LOG_TIME, "Zeit"), LVCFMT_CENTER, timeWidth);
    InsertColumn(2, LoadText(IDS_KWF_LOG_DESCRIPTION, "Beschreibung"), LVCFMT_LEFT, 100);
    m_nReservedWidth = timeWidth + 40;
    FitTextColumn();
}

int CKWFLogListCtrl::AddEntry(const KWF::LogEntry& entry)
{
    if (!GetSafeHwnd())
        return -1;
    FILETIME time = entry.time;
    // A zero time stamp counts as missing, and the row gets the current time.
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0)
        ::GetSystemTimeAsFileTime(&time);
    CString when;
    FormatDateTime(when, time, kTimeFlags);
    LVITEM item = {};
    item.mask = LVIF_IMAGE | LVIF_TEXT;
    item.iItem = GetItemCount();
    item.iImage = entry.type;
    item.pszText = const_cast<LPSTR>("");
    const int row = InsertItem(&item);
    if (row < 0)
        return -1;
    SetItemText(row, 1, when);
    SetItemText(row, 2, entry.text);
    EnsureVisible(row, FALSE);
    return row;
}

void CKWFLogListCtrl::FitTextColumn()
{
    // WM_SIZE can arrive before SetupColumns, when there is no text column yet.
    if (m_nReservedWidth <= 0 || !GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    int width = client.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - m_nReservedWidth;
    // With 180 reserved and a 17 pixel scroll bar, a client width of 500 gives 303; 350 would give
    // 153, less than 180, so the column gets 100.
    if (width < m_nReservedWidth)
        width = 100;
    SetColumnWidth(2, width);
}

void CKWFLogListCtrl::OnSize(UINT nType, int cx, int cy)
{
    CBCGListCtrl::OnSize(nType, cx, cy);
    FitTextColumn();
}
