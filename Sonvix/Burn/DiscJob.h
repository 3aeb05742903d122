// What the disc pages (burn, erase, CD copy) share: the program-wide disc job, the writer
// events mix-in, the writer's medium and speeds as the pages show them, and the start of a
// disc job in its progress dialog.
#pragma once

#include <afxwin.h>

#include <vector>

#include "OptavoApi.h"

class CKWFLabel;
class CKWFTaskProgressDialog;
class DeviceInfo;
class TaskBurnCreatedTree;

// Notifications about the writers, implemented by the disc pages and the burn settings
// dialog.
class VAVWriterEvents {
public:
    // The writers or their discs changed: the implementer shows them anew (1: everything).
    virtual void OnWritersChanged(int what) = 0;
    // A writer's state changed otherwise; the pages do nothing with it.
    virtual void OnWriterStateChanged(int state) { (void)state; }

protected:
    ~VAVWriterEvents() = default;
};

namespace sonvix {

// ---- the program-wide disc job (at most one at a time; the main window does not close
// while one runs) ----------------------------------------------------------------------------
bool IsDiscJobRunning();
// True (after message 2111 "Bitte erst den laufenden Vorgang abschließen!") while a disc job
// runs; the caller then starts nothing.
bool RefuseWhileDiscJob();
void SetDiscJobRunning(bool running);

// ---- writers ------------------------------------------------------------------------------
// Capacity scale of a medium type code: 0 CD, 1 DVD (5-9, 13), 2 double-layer DVD (14, 20, 21).
int MediumKindOfType(DWORD mediumType);
// The KB/s of single speed: 1385 for DVD media, else 176.4.
double SingleSpeedOfType(DWORD mediumType);
// The text of a write speed in multiples of single speed: "40x", "2.2x".
CString SpeedText(DWORD kbps, double singleSpeed);
// Fills a speed list with the drive's write speeds above single speed (item data: KB/s) and
// selects its current write speed.
void FillWriteSpeeds(CComboBox& combo, const DeviceInfo& info, DWORD mediumType);
// The disc name as a volume name: without \ // : * ? " < > |, at most 16 characters.
CString FilterDiscName(const CString& text);
// The filter applied to an edit control; the caret stays where it was.
void FilterDiscNameEdit(CWnd* edit);

// ---- the pages' look ----------------------------------------------------------------------
// A section label: bold over the form's band, with its icon (0: none).
void StyleSectionLabel(CKWFLabel& label, CWnd* parent, int id, UINT iconId);

// ---- starting a job -----------------------------------------------------------------------
// Creates the modeless progress dialog (owner: the page, which gets WM_TASK_PROGRESS_CLOSED
// when the user closes it), adds the task under the name of string nameId and the title,
// and shows it. Null when the dialog could not be created (the task is gone then).
CKWFTaskProgressDialog* StartDiscJob(CWnd* owner, TaskBurnCreatedTree* task, UINT nameId, CString title);
// The job's end once the user closed its progress dialog: the dialog destroyed (its task with
// it), the pointer cleared, and the program-wide disc job over.
void EndDiscJob(CKWFTaskProgressDialog*& dialog);

}  // namespace sonvix
