// The task progress dialog running real disc tasks against the disc library stand-in's
// virtual DVD+RW drive: bars, log rows read back from the list view, the owner's title,
// cancelling (modeless and modal), the speed chart, the screen saver and device changes.
// The write speed logic is checked on its own first.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "KWFTaskProgressDialog.h"
#include "KWFWriteSpeed.h"
#include "optavo_devices_test_util.h"
#include "uidriver.h"

using namespace devices_test;
using Optavo::g_Devices;

namespace {

// ---- write speed logic ---------------------------------------------------------------------

TEST(WriteSpeed, ReadingsGiveSpeedsOnlyFromAUsableBase)
{
    KWF::WriteSpeedMeter meter;
    double kbps = -1;
    const int64_t s = 10000000;  // one second
    // The first reading, and a reading of 0 blocks, are never the base of a speed.
    EXPECT_EQ(meter.Take(0, 1 * s, &kbps), KWF::WriteSpeedMeter::NO_BASE);
    EXPECT_EQ(meter.Take(512, 2 * s, &kbps), KWF::WriteSpeedMeter::NO_BASE);
    // 512 blocks of 2048 bytes in one second: 1024 KB/s.
    EXPECT_EQ(meter.Take(1024, 3 * s, &kbps), KWF::WriteSpeedMeter::SAMPLE);
    EXPECT_DOUBLE_EQ(kbps, 1024.0);
    // Two events at one clock reading: no speed (no division by zero), the older reading
    // stays the base, so the next speed spans both intervals.
    kbps = -1;
    EXPECT_EQ(meter.Take(1536, 3 * s, &kbps), KWF::WriteSpeedMeter::NO_SAMPLE);
    EXPECT_EQ(kbps, -1);
    EXPECT_EQ(meter.Take(2048, 4 * s, &kbps), KWF::WriteSpeedMeter::SAMPLE);
    EXPECT_DOUBLE_EQ(kbps, 2048.0);
    // A clock that went back gives nothing either; no new blocks give no speed.
    EXPECT_EQ(meter.Take(4096, 3 * s, &kbps), KWF::WriteSpeedMeter::NO_SAMPLE);
    EXPECT_EQ(meter.Take(2048, 5 * s, &kbps), KWF::WriteSpeedMeter::NO_SAMPLE);
    EXPECT_EQ(meter.Take(2560, 6 * s, &kbps), KWF::WriteSpeedMeter::SAMPLE);
    EXPECT_DOUBLE_EQ(kbps, 1024.0);
}

TEST(WriteSpeed, AxisRangeCaptionAndUnit)
{
    // Multiples: the range's upper end for the highest value so far.
    const struct {
        double value, rangeMax;
    } steps[] = {{0.5, 1}, {1, 1}, {1.5, 2}, {2.5, 5}, {7, 10}, {12, 20}, {30, 50}, {60, 100}, {150, 200}, {300, 500}};
    for (const auto& c : steps) {
        KWF::SpeedAxis axis;
        double v = c.value;
        EXPECT_EQ(axis.Adjust(v).rangeMax, c.rangeMax) << c.value;
    }
    {
        // The range only changes with a new highest value and another step.
        KWF::SpeedAxis axis;
        double v = 7;
        EXPECT_EQ(axis.Adjust(v).rangeMax, 10);
        v = 3;
        EXPECT_EQ(axis.Adjust(v).rangeMax, 0);
        v = 8;
        EXPECT_EQ(axis.Adjust(v).rangeMax, 0);
        v = 11;
        EXPECT_EQ(axis.Adjust(v).rangeMax, 20);
    }
    {
        // "CD x" while the medium is unknown, then the medium's caption once; values in
        // multiples of its single speed.
        KWF::SpeedAxis axis;
        double v = 1;
        EXPECT_EQ(axis.Adjust(v).caption, KWF::SpeedAxis::CAPTION_CD_X);
        axis.m_mediumType = 8;
        axis.m_unit = 1385;
        v = 2770;
        EXPECT_EQ(axis.Adjust(v).caption, KWF::SpeedAxis::CAPTION_DVD_X);
        EXPECT_DOUBLE_EQ(v, 2.0);
        axis.m_mediumType = 2;  // a later type change does not turn the caption back
        v = 2770;
        EXPECT_EQ(axis.Adjust(v).caption, KWF::SpeedAxis::CAPTION_NONE);
        axis.Reset();
        EXPECT_EQ(axis.m_mediumType, 0u);
        EXPECT_EQ(axis.m_unit, 1.0);
        v = 1;
        EXPECT_EQ(axis.Adjust(v).caption, KWF::SpeedAxis::CAPTION_CD_X);
    }
    for (uint32_t t : {4u, 5u, 6u, 7u, 8u, 9u, 13u, 14u, 20u, 21u})
        EXPECT_TRUE(KWF::IsDvdMediumType(t)) << t;
    for (uint32_t t : {1u, 2u, 3u, 10u, 12u, 15u, 22u})
        EXPECT_FALSE(KWF::IsDvdMediumType(t)) << t;
    {
        // KB/s: above 1000 the axis shows MB/s and the values are divided by 1024.
        KWF::SpeedAxis axis;
        axis.m_bMultiples = false;
        double v = 500;
        auto c = axis.Adjust(v);
        EXPECT_EQ(c.caption, KWF::SpeedAxis::CAPTION_KBS);
        EXPECT_EQ(c.rangeMax, 1000);
        EXPECT_EQ(v, 500);
        v = 6000;
        c = axis.Adjust(v);
        EXPECT_EQ(c.caption, KWF::SpeedAxis::CAPTION_MBS);
        EXPECT_EQ(c.rangeMax, 10);
        EXPECT_DOUBLE_EQ(v, 6000 / 1024.0);
        v = 2048;  // below the highest: still MB/s
        EXPECT_EQ(axis.Adjust(v).caption, KWF::SpeedAxis::CAPTION_NONE);
        EXPECT_DOUBLE_EQ(v, 2.0);
    }
}

// ---- the dialog on real tasks --------------------------------------------------------------

// Writes a folder as an ISO to the virtual drive; reports one note of its own.
class BurnTask : public Optavo::OptavoTask {
public:
    explicit BurnTask(std::string folder) : folder_(std::move(folder)) {}
    HRESULT Run() override
    {
        ReportMessage("Schreibe Daten auf die Disc...", 3);
        Optavo::FileTree tree(nullptr, &m_Operation, 0);
        if (!tree.Create(1, 0, 0, 1, false) ||
            !tree.AddItem(folder_.c_str(), "daten", 0, OPTAVO_ITEM_FOLDER_TREE) ||
            !tree.BuildImageLayout(0, 0, 1, 0, "Optavo", "SONVIX_FORTSCHRITT"))
            return E_FAIL;
        Optavo::BurnerGrabberRef drive;
        if (!g_Devices.GetBurnerGrabber(kD, drive, this, &m_Operation))
            return E_FAIL;
        const bool ok = drive->WriteTreeDiscAtOncePQ(&tree, 1, 0, 0, 1, 5) != 0;
        error = drive->GetLastErrorText().GetString();
        if (!ok)
            return m_Operation.IsCancelled() ? SCHED_S_TASK_TERMINATED : E_FAIL;
        return S_OK;
    }
    std::string error;

private:
    std::string folder_;
};

// Runs until released or cancelled.
class WaitTask : public Optavo::OptavoTask {
public:
    HRESULT Run() override
    {
        const DWORD start = GetTickCount();
        while (!released && !m_Operation.IsCancelled() && GetTickCount() - start < uid::kHangGuardMs)
            Sleep(5);
        return m_Operation.IsCancelled() ? SCHED_S_TASK_TERMINATED : S_OK;
    }
    std::atomic<bool> released{false};
};

// The dialog with its write events timed.
class TimedDialog : public CKWFTaskProgressDialog {
public:
    using CKWFTaskProgressDialog::CKWFTaskProgressDialog;
    void OnWriteProgress64(ULONGLONG done, ULONGLONG total) override
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        {
            std::lock_guard<std::mutex> g(lock);
            events.push_back({done, now.QuadPart});
        }
        CKWFTaskProgressDialog::OnWriteProgress64(done, total);
    }
    size_t EventCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return events.size();
    }
    struct Event {
        ULONGLONG done;
        LONGLONG ticks;
    };
    std::mutex lock;
    std::vector<Event> events;
};

// The window the dialog belongs to: counts the close requests.
class Owner : public CWnd {
public:
    Owner()
    {
        CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)), "Brennen",
                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 120, nullptr, nullptr);
    }
    ~Owner() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TASK_PROGRESS_CLOSED && wParam == 0 && lParam == 0)
            closeRequests++;
        if (message == WM_SETTEXT && lParam)
            titles.push_back(reinterpret_cast<LPCSTR>(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int closeRequests = 0;
    std::vector<std::string> titles;
};

std::string Text(HWND wnd)
{
    char text[256] = "";
    ::GetWindowTextA(wnd, text, sizeof text);
    return text;
}

std::string ItemText(HWND list, int row, int column)
{
    char text[512] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
    return text;
}

int ItemImage(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ::SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item);
    return item.iImage;
}

std::vector<std::string> IsoFiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    return names;
}

using SetWriteDelayFn = DWORD(OPTAVO_CALL*)(DWORD);
SetWriteDelayFn SetWriteDelay()
{
    HMODULE m = GetModuleHandleA("Optavo.dll");
    return m ? reinterpret_cast<SetWriteDelayFn>(GetProcAddress(m, "Optavo_Test_SetWriteDelay")) : nullptr;
}

int AnswerYes(LPCSTR text, UINT, UINT)
{
    return strcmp(text, "Wollen Sie wirklich abbrechen?") == 0 ? IDYES : IDNO;
}

class DialogJob : public DevicesTest {
protected:
    void SetUp() override
    {
        DevicesTest::SetUp();
        ASSERT_NE(SetWriteDelay(), nullptr);
        dir = TempDir("dialog");
        disc = dir + "\\disc";
        CreateDirectoryA(disc.c_str(), nullptr);
        for (const auto& name : IsoFiles(disc))
            DeleteFileA((disc + "\\" + name).c_str());
        CreateDirectoryA((dir + "\\src").c_str(), nullptr);
        // A DVD+RW (medium type 8) in drive D, written into its own output folder.
        const std::string ini = "[Optavo]\r\nDrives=1\r\n[Drive0]\r\nAddress=1,0,0,0\r\nDeviceName=D:\r\n"
                                "Product=DVD-WRITER\r\nMediumPresent=1\r\nMediumType=8\r\nMediumStatus=0\r\n"
                                "Erasable=1\r\nUsedBlocks=0\r\nOutputFolder=" + disc + "\r\n";
        ASSERT_EQ(LoadDrives(ini), 1u);
        g_Devices.EnumerateDevices();
    }
    void TearDown() override
    {
        SetWriteDelay()(0);
        AfxSetMessageBoxHook(nullptr);
        DevicesTest::TearDown();
    }
    void Source(size_t bytes)
    {
        WriteFileText(dir + "\\src\\lies mich.txt", "Fortschritt\r\n");
        WriteFileText(dir + "\\src\\daten.bin", std::string(bytes, 'd'));
    }
    std::string dir, disc;
};

}  // namespace

TEST_F(DialogJob, ModelessJobWritesTheImageAndEndsAtHundredPercent)
{
    Source(3 << 20);
    Owner owner;
    ASSERT_TRUE(owner.m_hWnd);
    auto dialog = std::make_unique<CKWFTaskProgressDialog>(IDD_KWF_TASK_PROGRESS, &owner);
    auto* task = new BurnTask(dir + "\\src");
    ASSERT_EQ(dialog->AddTask(task, 100, "Brennen", "Daten-Disc"), S_OK);
    ASSERT_TRUE(dialog->CreateModeless());
    dialog->ShowWindow(SW_SHOW);
    const bool ended =
        uid::WaitUntil([&] { return dialog->GetState() != CKWFTaskProgressDialog::STATE_RUNNING; }, uid::kHangGuardMs);
    ASSERT_TRUE(ended) << "the job ended";
    EXPECT_EQ(dialog->GetState(), CKWFTaskProgressDialog::STATE_COMPLETED) << task->error;
    HWND wnd = dialog->m_hWnd;
    EXPECT_EQ(Text(::GetDlgItem(wnd, IDC_KWF_TP_OVERALL)), "100 %");
    EXPECT_EQ(Text(::GetDlgItem(wnd, IDC_KWF_TP_CURRENT)), "100 %");
    EXPECT_EQ(::SendDlgItemMessageA(wnd, IDC_KWF_TP_OVERALL, PBM_GETPOS, 0, 0), 10000);
    EXPECT_EQ(Text(::GetDlgItem(wnd, IDCANCEL)), "&Schlie\xDF" "en");
    EXPECT_EQ(Text(owner.m_hWnd), "(100%) Brennen");
    EXPECT_NE(Text(::GetDlgItem(wnd, IDC_KWF_TP_START)), "00:00:00");

    // The log: the task's rows in order, the icon by message type.
    HWND list = ::GetDlgItem(wnd, IDC_KWF_TP_LOG);
    const int rows = (int)::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    ASSERT_EQ(rows, 3);
    const struct {
        int image;
        const char* text;
    } expected[] = {{1, "Starte Brennen: Daten-Disc"}, {3, "Schreibe Daten auf die Disc..."}, {4, "Brennen fertiggestellt!"}};
    for (int i = 0; i < rows; ++i) {
        EXPECT_EQ(ItemImage(list, i), expected[i].image) << i;
        EXPECT_EQ(ItemText(list, i, 2), expected[i].text) << i;
        EXPECT_FALSE(ItemText(list, i, 1).empty()) << i;
    }
    // The five log icons, magenta keyed out: the fifth (finished) is green.
    HIMAGELIST icons = (HIMAGELIST)::SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(icons), 5);
    {
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ old = ::SelectObject(dc, bmp);
        RECT all = {0, 0, 16, 16};
        ::FillRect(dc, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
        ImageList_Draw(icons, 4, dc, 0, 0, ILD_TRANSPARENT);
        const COLORREF corner = ::GetPixel(dc, 0, 0), inside = ::GetPixel(dc, 8, 13);
        ::SelectObject(dc, old);
        ::DeleteObject(bmp);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
        EXPECT_EQ(corner, RGB(255, 255, 255)) << "the key colour is transparent";
        EXPECT_GT(GetGValue(inside), 100);
        EXPECT_LT(GetRValue(inside), 100);
    }
    uid::PumpFor(300);
    uid::Image shot = uid::CaptureWindow(wnd, false);
    shot.SavePng(uid::ArtifactPath("task_progress_done.png"));

    // Growing the dialog: the chart and the log take half the extra height each, the bars and
    // the log the extra width; the save button keeps to the right edge, Cancel to the middle.
    auto place = [&](int id) {
        RECT rc;
        ::GetWindowRect(::GetDlgItem(wnd, id), &rc);
        return rc;
    };
    const RECT chart0 = place(IDC_KWF_TP_CHART), bar0 = place(IDC_KWF_TP_OVERALL), log0 = place(IDC_KWF_TP_LOG),
               save0 = place(IDC_KWF_TP_SAVE_LOG), cancel0 = place(IDCANCEL);
    RECT frame;
    ::GetWindowRect(wnd, &frame);
    ::SetWindowPos(wnd, nullptr, 0, 0, frame.right - frame.left + 200, frame.bottom - frame.top + 100,
                   SWP_NOMOVE | SWP_NOZORDER);
    uid::PumpFor(100);
    const RECT chart1 = place(IDC_KWF_TP_CHART), bar1 = place(IDC_KWF_TP_OVERALL), log1 = place(IDC_KWF_TP_LOG),
               save1 = place(IDC_KWF_TP_SAVE_LOG), cancel1 = place(IDCANCEL);
    EXPECT_NEAR((chart1.right - chart1.left) - (chart0.right - chart0.left), 200, 1);
    EXPECT_NEAR((chart1.bottom - chart1.top) - (chart0.bottom - chart0.top), 50, 1);
    EXPECT_NEAR((bar1.right - bar1.left) - (bar0.right - bar0.left), 200, 1);
    EXPECT_NEAR(bar1.top - bar0.top, 50, 1);
    EXPECT_NEAR((log1.bottom - log1.top) - (log0.bottom - log0.top), 50, 1);
    EXPECT_NEAR(save1.left - save0.left, 200, 1);
    EXPECT_NEAR(save1.top - save0.top, 100, 1);
    EXPECT_NEAR(cancel1.left - cancel0.left, 100, 1);

    // The image on the drive; the outside check reads a copy of it.
    ASSERT_EQ(IsoFiles(disc), std::vector<std::string>{"disc.iso"});
    if (const char* keep = getenv("KWF_PROGRESS_ISO")) {
        EXPECT_TRUE(CopyFileA((disc + "\\disc.iso").c_str(), keep, FALSE)) << keep;
    }

    // Close: a modeless dialog asks its owner, which destroys it; the title comes back.
    ::SendMessageA(wnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)::GetDlgItem(wnd, IDCANCEL));
    EXPECT_TRUE(uid::WaitUntil([&] { return owner.closeRequests == 1; }, uid::kHangGuardMs)) << "close request posted";
    EXPECT_TRUE(::IsWindow(wnd)) << "the owner destroys it, not the dialog itself";
    // The owner's title went through "(n%) Brennen" up to 100 %.
    ASSERT_FALSE(owner.titles.empty());
    for (const auto& t : owner.titles)
        EXPECT_TRUE(t.size() > 3 && t[0] == '(' && t.find("%) Brennen") != std::string::npos) << t;
    EXPECT_EQ(owner.titles.back(), "(100%) Brennen");
    owner.titles.clear();
    dialog.reset();
    EXPECT_FALSE(::IsWindow(wnd));
    EXPECT_EQ(owner.titles, std::vector<std::string>{"Brennen"});
}

TEST_F(DialogJob, CancelDuringASlowWriteLeavesNoImage)
{
    Source(8 << 20);
    SetWriteDelay()(400);  // about 3 s for the data
    AfxSetMessageBoxHook(&AnswerYes);
    Owner owner;
    TimedDialog dialog(IDD_KWF_TASK_PROGRESS, &owner);
    auto* task = new BurnTask(dir + "\\src");
    ASSERT_EQ(dialog.AddTask(task, 100, "Brennen", "Daten-Disc"), S_OK);
    ASSERT_TRUE(dialog.CreateModeless());
    ASSERT_TRUE(uid::WaitUntil([&] { return dialog.EventCount() >= 2; }, uid::kHangGuardMs))
        << "the write is under way";
    const DWORD start = GetTickCount();
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_LT(GetTickCount() - start, 2500u) << "the library call stopped before its end";
    EXPECT_EQ(dialog.GetState(), CKWFTaskProgressDialog::STATE_CANCELLED);
    EXPECT_EQ(task->GetState(), SCHED_S_TASK_TERMINATED);
    EXPECT_NE(task->error.find("aborted"), std::string::npos) << task->error;
    EXPECT_EQ(Text(::GetDlgItem(dialog.m_hWnd, IDCANCEL)), "&Schlie\xDF" "en");
    EXPECT_TRUE(IsoFiles(disc).empty()) << "no image left on the drive";
    // Out-of-range reports show 0 % and 100 %.
    LONGLONG remaining = -5;
    dialog.OnOverallProgress(-5, 130, &remaining);
    EXPECT_EQ(Text(::GetDlgItem(dialog.m_hWnd, IDC_KWF_TP_CURRENT)), "0 %");
    EXPECT_EQ(Text(::GetDlgItem(dialog.m_hWnd, IDC_KWF_TP_OVERALL)), "100 %");
    EXPECT_EQ(Text(::GetDlgItem(dialog.m_hWnd, IDC_KWF_TP_REMAINING)).find('-'), std::string::npos);
    // Closing after the cancel is the IDCANCEL close.
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(uid::WaitUntil([&] { return owner.closeRequests == 1; }, uid::kHangGuardMs));
}

namespace {
CKWFTaskProgressDialog* g_modal = nullptr;
WaitTask* g_modalTask = nullptr;
int g_modalStep = 0;
DWORD g_modalStart = 0;

// Drives the modal dialog from its own loop: cancel once the task runs, then close; ends it
// when the hang guard has passed, whatever happens.
void CALLBACK ModalDriver(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_modal || !g_modal->m_hWnd)
        return;
    if (GetTickCount() - g_modalStart > uid::kHangGuardMs) {
        g_modal->EndDialog(-2);
        return;
    }
    if (g_modalStep == 0 && g_modal->GetCurrentTask() == g_modalTask) {
        g_modalStep = 1;
        ::PostMessageA(g_modal->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else if (g_modalStep == 1 && g_modal->GetState() == CKWFTaskProgressDialog::STATE_CANCELLED) {
        g_modalStep = 2;
        ::PostMessageA(g_modal->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}
}  // namespace

TEST_F(DialogJob, ModalDialogReturnsCancelAfterCancelling)
{
    AfxSetMessageBoxHook(&AnswerYes);
    CKWFTaskProgressDialog dialog;
    auto* task = new WaitTask;
    ASSERT_EQ(dialog.AddTask(task, 100, "Warten", ""), S_OK);
    g_modal = &dialog;
    g_modalTask = task;
    g_modalStep = 0;
    g_modalStart = GetTickCount();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &ModalDriver);
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, timer);
    g_modal = nullptr;
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(g_modalStep, 2);
    EXPECT_EQ(task->GetState(), SCHED_S_TASK_TERMINATED);
}

TEST_F(DialogJob, SpeedInDvdMultiplesAndTheEndOfDataMarker)
{
    Source(12 << 20);
    SetWriteDelay()(150);  // 1 MiB per 150 ms: about 4.9 times DVD speed
    Owner owner;
    TimedDialog dialog(IDD_KWF_TASK_PROGRESS, &owner);
    ASSERT_EQ(dialog.AddTask(new BurnTask(dir + "\\src"), 100, "Brennen", "Daten-Disc"), S_OK);
    ASSERT_TRUE(dialog.CreateModeless());
    ASSERT_TRUE(
        uid::WaitUntil([&] { return dialog.GetState() != CKWFTaskProgressDialog::STATE_RUNNING; }, uid::kHangGuardMs))
        << "the job ended";
    ASSERT_EQ(dialog.GetState(), CKWFTaskProgressDialog::STATE_COMPLETED);
    uid::PumpFor(300);  // the chart's replay
    uid::Image shot = uid::CaptureWindow(dialog.m_chart.m_hWnd);
    shot.SavePng(uid::ArtifactPath("task_progress_chart.png"));

    EXPECT_EQ(dialog.m_chart.m_strYCaption, "DVD x");
    const auto& speed = dialog.m_chart.Series(0).history;
    const auto& marker = dialog.m_chart.Series(1).history;
    ASSERT_EQ(speed.size(), marker.size());
    ASSERT_GE(marker.size(), 4u);
    // The end-of-data event came last: 1.0, then 0, on the marker series.
    EXPECT_EQ(marker[marker.size() - 2], 1.0);
    EXPECT_EQ(marker.back(), 0.0);
    for (size_t i = 0; i + 2 < marker.size(); ++i)
        EXPECT_EQ(marker[i], 0.0) << i;
    // The speed samples (before the two marker samples) against the written bytes over the
    // time between the first and the last write event.
    double sum = 0;
    const size_t samples = speed.size() - 2;
    for (size_t i = 0; i < samples; ++i)
        sum += speed[i];
    const double plotted = sum / samples;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    std::lock_guard<std::mutex> g(dialog.lock);
    ASSERT_GE(dialog.events.size(), 3u);
    const auto& first = dialog.events.front();
    const auto& last = dialog.events.back();
    const double seconds = double(last.ticks - first.ticks) / double(freq.QuadPart);
    const double measured = double(last.done - first.done) * 2048 / seconds / 1024 / 1385.0;
    // The samples are rates over the chart's intervals, which a loaded machine makes uneven,
    // so their mean may stray from the whole run's rate; a wrong unit (CD x: 150 KiB/s) would
    // be off by a factor of nine. The write delay bounds the speed from above only: a loaded
    // machine writes slower.
    EXPECT_NEAR(plotted, measured, measured * 0.25) << samples << " samples";
    EXPECT_GT(measured, 0.0);
    EXPECT_LT(measured, 7.0);
}

TEST_F(DialogJob, ScreenSaverOffWhileADialogExistsAndDeviceChangesIgnored)
{
    BOOL original = FALSE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &original, 0));
    auto active = [] {
        BOOL on = FALSE;
        SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &on, 0);
        return on != FALSE;
    };
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0));
    ASSERT_TRUE(active());
    {
        auto first = std::make_unique<CKWFTaskProgressDialog>();
        EXPECT_FALSE(active());
        auto second = std::make_unique<CKWFTaskProgressDialog>();
        EXPECT_FALSE(active());
        EXPECT_EQ(g_TaskProgressDialogs.size(), 2u);

        // A device broadcast while a dialog exists: nothing is enumerated.
        CKWFDeviceChangeHandler handler;
        ASSERT_TRUE(handler.Create());
        ASSERT_EQ(handler.AddObserver(&g_Devices), S_OK);
        CallLog();
        SendVolume(handler, DBT_DEVICEARRIVAL, "D", DBTF_MEDIA);
        ::SendMessageA(handler, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        uid::PumpFor(300);
        EXPECT_EQ(Count(CallLog(), "Optavo_EnumerateDevices("), 0);
        handler.RemoveObserver(&g_Devices);
        handler.DestroyWindow();

        first.reset();
        EXPECT_FALSE(active()) << "the second dialog still exists";
        second.reset();
        EXPECT_TRUE(active()) << "the last dialog switched it on again";
    }
    // Off before: the dialogs leave it off.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0));
    {
        CKWFTaskProgressDialog dialog;
        EXPECT_FALSE(active());
    }
    EXPECT_FALSE(active());
    EXPECT_TRUE(g_TaskProgressDialogs.empty());
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, original, nullptr, 0);
}

namespace {
// Reports and sends write events until cancelled: the dialog is always being called from
// the worker.
class ChattyTask : public Optavo::OptavoTask {
public:
    HRESULT Run() override
    {
        const DWORD start = GetTickCount();
        for (int i = 0; !m_Operation.IsCancelled() && !IsCancelled() && GetTickCount() - start < 20000; ++i) {
            ReportMessage("Zwischenstand", 3);
            ReportProgress(i % 100, 0);
            // Write events as the disc library sends them (they reach the dialog through
            // the manager's chaining).
            ULONGLONG total = 1000000, done = (ULONGLONG)i + 1;
            Dispatch(OPTAVO_EVENT_WRITE_PROGRESS64, &total, &done);
            if (i % 50 == 0)
                Dispatch(OPTAVO_EVENT_WRITE_DONE, nullptr, nullptr);
            running = true;
            Sleep(1);
        }
        return SCHED_S_TASK_TERMINATED;
    }
    std::atomic<bool> running{false};
};
}  // namespace

TEST_F(DialogJob, DestroyingARunningDialogStopsItsWorkerFirst)
{
    Owner owner;
    auto dialog = std::make_unique<CKWFTaskProgressDialog>(IDD_KWF_TASK_PROGRESS, &owner);
    auto* task = new ChattyTask;
    ASSERT_EQ(dialog->AddTask(task, 100, "Plaudern", ""), S_OK);
    ASSERT_TRUE(dialog->CreateModeless());
    ASSERT_TRUE(uid::WaitUntil([&] { return task->running.load(); }, uid::kHangGuardMs)) << "the worker reports";
    uid::PumpFor(100);
    const DWORD start = GetTickCount();
    dialog.reset();  // while the worker calls the dialog
    EXPECT_LT(GetTickCount() - start, 3000u) << "the worker ended on the cancel, it was not left to time out";
    EXPECT_TRUE(g_TaskProgressDialogs.empty());
    EXPECT_EQ(Text(owner.m_hWnd), "Brennen");
}

// A failed task ends the run too: the dialog offers to close it instead of asking whether to
// cancel a run that is over.
TEST_F(DialogJob, AFailedTaskEndsTheRun)
{
    struct FailingTask : Optavo::OptavoTask {
        HRESULT Run() override { return E_FAIL; }
    };
    Owner owner;
    CKWFTaskProgressDialog dialog(IDD_KWF_TASK_PROGRESS, &owner);
    ASSERT_EQ(dialog.AddTask(new FailingTask, 100, "Brennen", "Daten-Disc"), S_OK);
    ASSERT_TRUE(dialog.CreateModeless());
    ASSERT_TRUE(
        uid::WaitUntil([&] { return dialog.GetState() != CKWFTaskProgressDialog::STATE_RUNNING; }, uid::kHangGuardMs));
    EXPECT_EQ(dialog.GetState(), CKWFTaskProgressDialog::STATE_CANCELLED);
    EXPECT_EQ(Text(dialog.m_cancelButton.m_hWnd), "&Schlie\xDF" "en");
}

TEST_F(DialogJob, HiddenCurrentBarMovesTheRestUp)
{
    AfxSetMessageBoxHook(&AnswerYes);
    CKWFTaskProgressDialog dialog;
    dialog.SetHideCurrentBar(true);
    dialog.SetHideChart(true);
    auto* task = new WaitTask;
    ASSERT_EQ(dialog.AddTask(task, 100, "Warten", ""), S_OK);
    ASSERT_TRUE(dialog.CreateModeless());
    HWND wnd = dialog.m_hWnd;
    auto top = [&](int id) {
        RECT rc;
        ::GetWindowRect(::GetDlgItem(wnd, id), &rc);
        return (int)rc.top;
    };
    // The overall bar and its label take the current bar's row.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(wnd, IDC_KWF_TP_CURRENT)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(wnd, IDC_KWF_TP_CURRENT_LABEL)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(wnd, IDC_KWF_TP_CHART)));
    EXPECT_EQ(top(IDC_KWF_TP_OVERALL), top(IDC_KWF_TP_CURRENT));
    EXPECT_EQ(top(IDC_KWF_TP_OVERALL_LABEL), top(IDC_KWF_TP_CURRENT_LABEL));
    // The chart took the placeholder's id; a handle that is no window has none.
    EXPECT_EQ(GetControlId(dialog.m_chart.m_hWnd), IDC_KWF_TP_CHART);
    EXPECT_EQ(GetControlId(dialog.m_header.m_hWnd), (int)CKWFTaskProgressDialog::kHeaderId);
    EXPECT_EQ(GetControlId((HWND)(UINT_PTR)0x7FFFFFF0), 0);
    task->released = true;
    EXPECT_TRUE(uid::WaitUntil([&] { return dialog.GetState() == CKWFTaskProgressDialog::STATE_COMPLETED; },
                               uid::kHangGuardMs));
}

TEST_F(DialogJob, TitleBeforeAndAfterCreationWithABitmapCaption)
{
    CKWFTaskProgressDialog dialog;
    dialog.SetBitmapCaption(true);
    dialog.SetTitle("Daten-Disc brennen");
    auto* task = new WaitTask;
    ASSERT_EQ(dialog.AddTask(task, 100, "Warten", ""), S_OK);
    ASSERT_TRUE(dialog.CreateModeless());
    EXPECT_NE(dialog.m_pCaptionMgr, nullptr) << "bitmap caption enabled";
    EXPECT_EQ(Text(dialog.m_hWnd), "Daten-Disc brennen");
    dialog.SetTitle("Image schreiben");
    EXPECT_EQ(Text(dialog.m_hWnd), "Image schreiben");
    uid::PumpFor(200);
    uid::CaptureWindow(dialog.m_hWnd, false).SavePng(uid::ArtifactPath("task_progress_bmp_caption.png"));
    task->released = true;
    EXPECT_TRUE(uid::WaitUntil([&] { return dialog.GetState() == CKWFTaskProgressDialog::STATE_COMPLETED; },
                               uid::kHangGuardMs));
}
