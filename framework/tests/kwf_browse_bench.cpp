// Times the chooser's file list showing a folder of 2,000 files (half of them listed by
// the extension filter). Prints the figures; the folder is removed afterwards.
#include <afxwin.h>

#include <KWFBrowseShellList.h>
#include <KWFFileTool.h>

#include <cstdio>
#include <string>

int main()
{
    ::CoInitialize(nullptr);
    CBCGWorkspace ws;
    ws.InitShellManager();
    std::string root = (LPCSTR)CKWFFileTool::GetLongPath(CKWFFileTool::GetTempFolder());
    if (!root.empty() && root.back() == '\\')
        root.pop_back();
    root += "\\browsebench" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(root.c_str(), nullptr);
    for (int i = 0; i < 2000; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "\\track%04d.%s", i, (i % 2) ? "wav" : "txt");
        HANDLE h = ::CreateFileA((root + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
    CWnd host;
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
    plain.DisplayFolder(root.c_str());
    ::QueryPerformanceCounter(&b);
    std::printf("kit list, no filter: rows=%d time=%.0f ms\n", plain.GetItemCount(),
                (double)(b.QuadPart - a.QuadPart) * 1000.0 / (double)f.QuadPart);
    host.DestroyWindow();
    CKWFFileTool::Remove((root + "\\*").c_str());
    ::RemoveDirectoryA(root.c_str());
    BCGCBCleanUp();
    ::CoUninitialize();
    return hr == S_OK ? 0 : 1;
}
