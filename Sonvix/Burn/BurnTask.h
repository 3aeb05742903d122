// The disc job of the burn and erase pages. It runs on a task progress dialog's worker thread
// and does one of three things, as its creator filled it: write a prepared file tree into an
// ".iso" image, burn the tree to a disc (a data disc, or an audio CD whose tracks are the
// tree's files), or erase a rewritable disc. Every step goes to the dialog's log.
#pragma once

#include <afx.h>

#include "OptavoTask.h"

class TaskBurnCreatedTree : public Optavo::OptavoTask {
public:
    TaskBurnCreatedTree();
    ~TaskBurnCreatedTree() override;

    // 0 done, SCHED_S_TASK_TERMINATED cancelled by the user, E_FAIL failed (the drive, the
    // disc or the image refused; the log says why).
    HRESULT Run() override;

    // Progress of the running library call, as the current step's percentage.
    void OnProgress64(ULONGLONG done, ULONGLONG total) override;
    void OnWriteProgress64(ULONGLONG done, ULONGLONG total) override;

    // Settings: filled by the creator before the task goes to its manager, read only then.
    bool imageTarget = false;
    bool audioCd = false;
    bool simulate = false;
    bool bufferUnderrunProtection = true;
    bool ejectAfter = true;
    bool eraseOnly = false;
    bool quickErase = true;
    bool eraseWithoutAsking = false;
    int pregapSeconds = 2;
    int trackCount = 0;
    CString imagePath;
    CString discName;
    CString applicationName;
    OptavoDeviceAddress targetDevice = {0, 0, 0, 0};
    int writeSpeed = 0;  // KB/s; 0 leaves the drive's speeds alone

    // Holds the library file tree the creator moved here (closed with the task when it
    // never ran).
    Optavo::FileTree m_tree;

private:
    // The step check after a library call: a failed call adds a warning with the drive's
    // error text; a drive error ends the job with E_FAIL, a cancel request with
    // SCHED_S_TASK_TERMINATED. S_OK: go on.
    HRESULT StepCheck(Optavo::BurnerGrabber& drive, bool ok);
    // Error text and cancel only (the calls whose failure is judged by their error text).
    HRESULT ErrorOrCancel(Optavo::BurnerGrabber& drive);
    HRESULT ErrorText(const CString& error);
    // What the user reads about the drive's last error: the program's own text for the
    // errors it knows (no room, disc not erasable, drive not ready), else the library's.
    // The library's text always goes to the trace.
    CString DriveError(const Optavo::BurnerGrabber& drive) const;
    // A write call that returned false: cancelled when the user stopped it, else failed
    // with the reason in the log.
    HRESULT WriteFailed(const Optavo::BurnerGrabber& drive);
    // False (with the reason in the log) when the data image does not fit the disc's free
    // blocks.
    bool Fits(Optavo::BurnerGrabber& drive, Optavo::FileTree& tree);
    HRESULT WriteAudio(Optavo::BurnerGrabber& drive, Optavo::FileTree& tree, DWORD mediumType, bool sao, bool daoPQ,
                       bool daoRaw, bool* trackAtOnce);
    HRESULT WriteData(Optavo::BurnerGrabber& drive, Optavo::FileTree& tree, DWORD mediumType, bool daoPQ, bool daoRaw,
                      bool* trackAtOnce);
    void Progress(ULONGLONG done, ULONGLONG total);
};
