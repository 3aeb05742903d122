// Times the choosers from being asked for to their first paint, each opened many times in
// a row: the file chooser on a first use (nothing remembered: the desktop) and on a folder
// of many subfolders, the folder chooser on drive Z: and on that folder. Prints median and
// worst per case.
//   kwf_chooser_bench.exe <folder with many subfolders> [opens]
#include <afxwin.h>

#include <BCGKit.h>
#include <KWFBrowseForFilesDlg.h>
#include <KWFFolderChooser.h>
#include <KWFResource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class BenchApp : public CWinApp {
public:
    BenchApp() : CWinApp("KwfChooserBench") {}
};
BenchApp theApp;

double Now()
{
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return (double)c.QuadPart * 1000.0 / (double)f.QuadPart;
}

void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// One opening: made, shown and painted; the time to the end of the first paint.
// With SV_BENCH_VERBOSE set, each opening's steps are printed as well.
void Measure(const char* name, int opens, const std::function<CDialog*()>& open)
{
    const bool verbose = std::getenv("SV_BENCH_VERBOSE") != nullptr;
    std::vector<double> ms;
    for (int i = 0; i < opens; ++i) {
        const double t0 = Now();
        CDialog* dlg = open();
        if (!dlg) {
            std::printf("%s: did not open\n", name);
            return;
        }
        const double made = Now() - t0;
        dlg->ShowWindow(SW_SHOWNORMAL);
        const double shown = Now() - t0;
        dlg->UpdateWindow();  // the first paint, done before this returns
        ms.push_back(Now() - t0);
        const double t1 = Now();
        dlg->DestroyWindow();
        delete dlg;
        Pump();
        if (verbose)
            std::printf("  made %7.1f  shown %7.1f  painted %7.1f  closed after %7.1f ms\n", made, shown, ms.back(),
                        Now() - t1);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s opens %3d  median %8.1f ms  worst %8.1f ms\n", name, opens, ms[ms.size() / 2], ms.back());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kwf_chooser_bench <folder with many subfolders> [opens]\n");
        return 2;
    }
    const std::string tree = argv[1];
    const int opens = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    ::OleInitialize(nullptr);
    CBCGWorkspace ws;
    ws.InitShellManager();

    Measure("file chooser, first use (desktop)", opens, [] {
        auto* dlg = new CKwfBrowseForFilesDlg(".wav.mp3", nullptr, FALSE, 0x85);
        dlg->m_nItemTypes = (SHCONTF)0x60;
        return dlg->Create(IDD_KWF_BROWSE_FOR_FILES) ? dlg : (delete dlg, nullptr);
    });
    Measure("file chooser on the big folder", opens, [&] {
        auto* dlg = new CKwfBrowseForFilesDlg("", nullptr, FALSE, 0x85);
        dlg->m_nItemTypes = (SHCONTF)0x60;
        dlg->m_strStartFolder = tree.c_str();
        return dlg->Create(IDD_KWF_BROWSE_FOR_FILES) ? dlg : (delete dlg, nullptr);
    });
    Measure("folder chooser, first use (desktop)", opens, [] {
        auto* dlg = new CKWFFolderChooserDlg(nullptr, "Bitte ein Verzeichnis auswählen", 0x241, "");
        return dlg->Create(IDD_KWF_CHOOSE_FOLDER) ? dlg : (delete dlg, nullptr);
    });
    Measure("folder chooser on Z:\\", opens, [] {
        auto* dlg = new CKWFFolderChooserDlg(nullptr, "Bitte ein Verzeichnis auswählen", 0x55, "Z:\\");
        return dlg->Create(IDD_KWF_CHOOSE_FOLDER) ? dlg : (delete dlg, nullptr);
    });
    Measure("folder chooser on the big folder", opens, [&] {
        auto* dlg = new CKWFFolderChooserDlg(nullptr, "Bitte ein Verzeichnis auswählen", 0x55, tree.c_str());
        return dlg->Create(IDD_KWF_CHOOSE_FOLDER) ? dlg : (delete dlg, nullptr);
    });
    BCGCBCleanUp();
    ::OleUninitialize();
    return 0;
}
