// Benchmark: 2,000 rows of 5 self-drawn cells inserted into a visible list and painted once,
// then one sort as a header click does it; prints both times in ms (targets: under 2 s and
// under 0.5 s).
#include <cstdio>
#include <cstring>
#include <string>

#include "XListCtrl.h"

namespace {
double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f)
{
    return double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart);
}

void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    constexpr int kRows = 2000, kColumns = 5;
    CWnd host;
    if (!host.CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)),
                       "Liste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 900, 700, nullptr, nullptr))
        return 1;
    CXListCtrl list;
    if (!list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 880, 660), &host, 1))
        return 1;
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const char* headings[kColumns] = {"Titel", "Nummer", "Fortschritt", "Brennen", "Pfad"};
    for (int c = 0; c < kColumns; ++c)
        list.InsertColumn(c, headings[c], LVCFMT_LEFT, 170);
    Pump();

    LARGE_INTEGER f, t0, t1, t2, t3;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&t0);
    // Filled as the program fills its lists: drawing held until the rows are in.
    // Argument "unheld": every row painted as it comes (Wine's list view alone then takes
    // tens of milliseconds per visible insertion).
    const bool held = !(argc > 1 && std::strcmp(argv[1], "unheld") == 0);
    if (held)
        list.SetRedraw(FALSE);
    for (int r = 0; r < kRows; ++r) {
        const std::string n = std::to_string((r * 7919) % kRows);
        list.InsertItem(r, ("Titel " + n).c_str());
        list.SetItemText(1, r, n.c_str());
        list.SetProgress(2, r, TRUE, r % 101);
        list.SetCheckbox(3, r, r % 2);
        list.SetItemText(4, r, ("C:\\Musik\\Sammlung\\Ordner " + n + "\\Titel " + n + ".mp3").c_str());
        list.SetCompactPath(4, r, TRUE);
    }
    if (held)
        list.SetRedraw(TRUE);
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
    ::QueryPerformanceCounter(&t1);

    // A header click on "Nummer", as the user makes it.
    CRect h;
    list.GetHeaderCtrl().GetItemRect(1, &h);
    ::QueryPerformanceCounter(&t2);
    const LPARAM at = MAKELPARAM(h.CenterPoint().x, h.CenterPoint().y);
    list.GetHeaderCtrl().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list.GetHeaderCtrl().SendMessage(WM_LBUTTONUP, 0, at);
    list.UpdateWindow();
    Pump();
    ::QueryPerformanceCounter(&t3);

    const bool sorted = list.GetItemText(1, 0) == "0" && list.GetItemText(1, kRows - 1) == std::to_string(kRows - 1).c_str();
    std::printf("rows %d x %d cells%s: insert and first paint %.0f ms (target < 2000)\n", kRows, kColumns,
                held ? "" : " (unheld)", Ms(t0, t1, f));
    std::printf("header sort: %.0f ms (target < 500)%s\n", Ms(t2, t3, f), sorted ? "" : " - NOT SORTED");
    host.DestroyWindow();
    return sorted ? 0 : 2;
}
