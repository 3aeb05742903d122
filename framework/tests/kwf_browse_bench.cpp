// Times the chooser's file list showing a folder of 2,000 files (half of them listed by
// the extension filter). Prints the figures; the folder is removed afterwards.
#include <afxwin.h>

#include <KWFBrowseShellList.h>
#include <KWFFileTool.h>

#include <shlwapi.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Milliseconds on the performance counter. Only the difference of two readings means anything. The
// product is taken in floating point: 25,000 ticks at 10,000,000 per second give 25,000 * 1000 /
// 10,000,000 = 2.5 ms.
double Now()
{
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return (double)c.QuadPart * 1000.0 / (double)f.QuadPart;
}

// Where the time of showing the folder goes: each shell call the list makes per item,
// timed alone over every item of the folder.
void Breakdown(const std::string& root, CWnd* host)
{
    // The passes build on each other: ConcatenateItem fills fq and the for-parsing pass fills
    // paths, and later passes read both by index, so these two must stay ahead of their users.
    IShellFolder* desktop = nullptr;
    ::SHGetDesktopFolder(&desktop);
    LPITEMIDLIST pidlFolder = nullptr;
    g_pShellManager->ItemFromPath(root.c_str(), pidlFolder);
    IShellFolder* folder = nullptr;
    desktop->BindToObject(pidlFolder, nullptr, IID_IShellFolder, (void**)&folder);
    // Parallel by index: rel[i] is the item id relative to the folder, fq[i] the same file's full
    // id from the desktop.
    std::vector<LPITEMIDLIST> rel, fq;
    double t = Now();
    IEnumIDList* pEnum = nullptr;
    folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &pEnum);
    LPITEMIDLIST p = nullptr;
    ULONG n = 0;
    // Each id handed out by the enumerator belongs to the caller; rel keeps it until the freeing
    // loop at the end.
    while (pEnum && pEnum->Next(1, &p, &n) == S_OK && n == 1)
        rel.push_back(p);
    if (pEnum)
        pEnum->Release();
    std::printf("  enumerate %zu items: %.0f ms\n", rel.size(), Now() - t);
    // Runs fn once per item and prints the total and the mean: 120 ms over 2,000 items prints
    // 0.060 ms each. The cost of calling through std::function is part of every figure.
    auto each = [&](const char* what, const std::function<void(size_t)>& fn) {
        double a = Now();
        for (size_t i = 0; i < rel.size(); ++i)
            fn(i);
        std::printf("  %-44s %6.0f ms (%.3f ms each)\n", what, Now() - a, (Now() - a) / (double)rel.size());
    };
    each("ConcatenateItem", [&](size_t i) { fq.push_back(g_pShellManager->ConcatenateItem(pidlFolder, rel[i])); });
    char path[MAX_PATH];
    each("SHGetPathFromIDList", [&](size_t i) { ::SHGetPathFromIDListA(fq[i], path); });
    // The same ids a second time, to show how much of the first pass was a one-time cost.
    each("SHGetPathFromIDList (again)", [&](size_t i) { ::SHGetPathFromIDListA(fq[i], path); });
    each("GetDisplayNameOf (in folder)", [&](size_t i) {
        STRRET sr{};
        folder->GetDisplayNameOf(rel[i], SHGDN_INFOLDER, &sr);
        // A name returned as a wide string is allocated for the caller, so its release is timed
        // too.
        if (sr.uType == STRRET_WSTR)
            ::CoTaskMemFree(sr.pOleStr);
    });
    std::vector<std::string> paths(rel.size());
    each("GetDisplayNameOf (for parsing) + StrRetToBuf", [&](size_t i) {
        STRRET sr{};
        // Starts empty, so a failed call leaves an empty path. StrRetToBuf frees a wide string
        // itself, which is why no CoTaskMemFree follows here.
        char buf[MAX_PATH] = "";
        if (SUCCEEDED(folder->GetDisplayNameOf(rel[i], SHGDN_FORPARSING, &sr)))
            ::StrRetToBufA(&sr, rel[i], buf, sizeof(buf));
        paths[i] = buf;
    });
    ::SHGetPathFromIDListA(fq[0], path);
    std::printf("  (same path both ways: %s)\n", paths[0] == path ? "yes" : "no");
    each("GetAttributesOf (share, ghosted, file system)", [&](size_t i) {
        // In and out: the call reads the wanted bits and overwrites them with the answer, so the
        // mask is set anew for each item.
        ULONG attr = SFGAO_SHARE | SFGAO_GHOSTED | SFGAO_FILESYSTEM;
        LPCITEMIDLIST r = rel[i];
        folder->GetAttributesOf(1, &r, &attr);
    });
    each("SHGetFileInfo (item, small icon index)", [&](size_t i) {
        SHFILEINFOA sfi{};
        ::SHGetFileInfoA((LPCSTR)fq[i], 0, &sfi, sizeof(sfi), SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    });
    each("SHGetFileInfo (item, type name)", [&](size_t i) {
        SHFILEINFOA sfi{};
        ::SHGetFileInfoA((LPCSTR)fq[i], 0, &sfi, sizeof(sfi), SHGFI_PIDL | SHGFI_TYPENAME);
    });
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the attributes passed in and
    // does not access the file, in contrast to the lookups by id above.
    each("SHGetFileInfo (path, file attributes, icon index)", [&](size_t i) {
        SHFILEINFOA sfi{};
        ::SHGetFileInfoA(paths[i].c_str(), FILE_ATTRIBUTE_NORMAL, &sfi, sizeof(sfi),
                         SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    });
    each("GetFileAttributesEx (path)", [&](size_t i) {
        WIN32_FILE_ATTRIBUTE_DATA d;
        ::GetFileAttributesExA(paths[i].c_str(), GetFileExInfoStandard, &d);
    });
    double a = Now();
    WIN32_FIND_DATAA fd;
    // Counts "." and ".." too, so 2,000 files give 2002.
    int found = 0;
    HANDLE h = ::FindFirstFileA((root + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do
            ++found;
        while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
    std::printf("  one directory listing (%d entries): %.0f ms\n", found, Now() - a);
    CListCtrl list;
    list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 620, 380), host, 3);
    for (int c = 0; c < 4; ++c)
        list.InsertColumn(c, "Spalte", LVCFMT_LEFT, 100);
    // No repainting between rows, so the figure is for the insertions alone.
    list.SetRedraw(FALSE);
    each("list InsertItem + 3 SetItemText", [&](size_t i) {
        int row = list.InsertItem((int)i, "track0000.wav");
        list.SetItemText(row, 1, "1 KB");
        list.SetItemText(row, 2, "wav-Datei");
        list.SetItemText(row, 3, "15.12.2026 00:00:00");
    });
    list.SetRedraw(TRUE);
    for (size_t i = 0; i < rel.size(); ++i) {
        g_pShellManager->FreeItem(rel[i]);
        g_pShellManager->FreeItem(fq[i]);
    }
    g_pShellManager->FreeItem(pidlFolder);
    folder->Release();
    desktop->Release();
}

}  // namespace

int main()
{
    ::CoInitialize(nullptr);
    CBCGWorkspace ws;
    // Must come before Breakdown, which works through g_pShellManager.
    ws.InitShellManager();
    std::string root = (LPCSTR)CKWFFileTool::GetLongPath(CKWFFileTool::GetTempFolder());
    if (!root.empty() && root.back() == '\\')
        root.pop_back();
    root += "\\browsebench" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(root.c_str(), nullptr);
    for (int i = 0; i < 2000; ++i) {
        char name[64];
        // Even numbers become .txt and odd ones .wav (track0000.txt, track0001.wav), so 1,000
        // files match the filter.
        std::snprintf(name, sizeof(name), "\\track%04d.%s", i, (i % 2) ? "wav" : "txt");
        HANDLE h = ::CreateFileA((root + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
    CWnd host;
    // Created without WS_VISIBLE and never shown, so the lists inside it are not painted on screen
    // while timed.
    host.CreateEx(0, AfxRegisterWndClass(0), "Messung", WS_OVERLAPPEDWINDOW, 0, 0, 640, 400, nullptr, nullptr);
    CKwfBCGShellList list(".wav.mp3");
    list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 620, 380), &host, 1);
    list.SetItemTypes(SHCONTF_NONFOLDERS);
    LARGE_INTEGER f, a, b;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&a);
    HRESULT hr = list.DisplayFolder(root.c_str());
    ::QueryPerformanceCounter(&b);
    double ms = (double)(b.QuadPart - a.QuadPart) * 1000.0 / (double)f.QuadPart;
    std::printf("2000 files, filter .wav.mp3: hr=0x%08lx rows=%d time=%.0f ms\n", (unsigned long)hr,
                list.GetItemCount(), ms);
    // The kit's plain list on the same folder, for comparison.
    CBCGShellList plain;
    plain.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 620, 380), &host, 2);
    plain.SetItemTypes(SHCONTF_NONFOLDERS);
    ::QueryPerformanceCounter(&a);
    // Runs second on the same folder, so it may gain from what the first listing left cached.
    plain.DisplayFolder(root.c_str());
    ::QueryPerformanceCounter(&b);
    std::printf("kit list, no filter: rows=%d time=%.0f ms\n", plain.GetItemCount(),
                (double)(b.QuadPart - a.QuadPart) * 1000.0 / (double)f.QuadPart);
    std::printf("per call, over the 2000 files:\n");
    Breakdown(root, &host);
    // Takes both child lists' windows with it while the shell manager and COM are still up; the
    // list objects themselves live until main returns.
    host.DestroyWindow();
    // Emptied first, because RemoveDirectory only removes an empty folder.
    CKWFFileTool::Remove((root + "\\*").c_str());
    ::RemoveDirectoryA(root.c_str());
    BCGCBCleanUp();
    ::CoUninitialize();
    // Only the filtered list's result decides the exit code, and any value other than S_OK, even
    // another success code, gives 1. Slow times never fail the run.
    return hr == S_OK ? 0 : 1;
}
