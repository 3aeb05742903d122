// Benchmark: 10,000 write-progress events through an open task progress dialog, sent from a
// worker thread as the disc library sends them. Reports the worker's time (target: < 2 s),
// the samples that reached the chart and the time per event.
//   kwf_progress_dialog_bench [events]
#include <afxwin.h>

#include <algorithm>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "KWFTaskProgressDialog.h"

namespace {

// Keeps the dialog running until the events are through.
class HoldTask : public Optavo::OptavoTask {
public:
    HRESULT Run() override
    {
        while (!released && !m_Operation.IsCancelled())
            Sleep(2);
        return S_OK;
    }
    std::atomic<bool> released{false};
};

}  // namespace

int main(int argc, char** argv)
{
    const int events = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    auto* dialog = new CKWFTaskProgressDialog;
    auto* task = new HoldTask;
    dialog->AddTask(task, 100, "Brennen", "Benchmark");
    if (!dialog->CreateModeless()) {
        fprintf(stderr, "the dialog could not be created\n");
        return 1;
    }
    std::atomic<bool> done{false};
    double seconds = 0;
    std::thread worker([&] {
        LARGE_INTEGER freq, t0, t1;
        QueryPerformanceFrequency(&freq);
        QueryPerformanceCounter(&t0);
        ULONGLONG total = (ULONGLONG)events * 16;
        for (int i = 1; i <= events; ++i) {
            ULONGLONG written = (ULONGLONG)i * 16;
            static_cast<Optavo::CallbackObject*>(dialog)->Dispatch(OPTAVO_EVENT_WRITE_PROGRESS64, &total, &written);
        }
        QueryPerformanceCounter(&t1);
        seconds = double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart);
        done = true;
    });
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 60000) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    worker.join();
    // Until the dialog has drawn what arrived (nothing new for 200 ms).
    int samples = CKWFTaskProgressDialog::GetSampleCounter();
    DWORD quiet = GetTickCount();
    while (GetTickCount() - quiet < 200 && GetTickCount() - start < 60000) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        if (CKWFTaskProgressDialog::GetSampleCounter() != samples) {
            samples = CKWFTaskProgressDialog::GetSampleCounter();
            quiet = GetTickCount();
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    const double drawn = (quiet - start) / 1000.0;
    task->released = true;
    delete dialog;
    printf("events %d  worker %.3f s  %.1f us/event  samples plotted %d  all drawn after %.3f s  target < 2 s: %s\n",
           events, seconds, seconds * 1e6 / events, samples, drawn, seconds < 2.0 ? "met" : "missed");
    return 0;
}
