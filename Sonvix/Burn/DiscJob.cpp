// What the disc pages share (see DiscJob.h).
#include "DiscJob.h"

#include <cmath>
#include <cstdio>

#include "BurnTask.h"
#include "KWFLabel.h"
#include "KWFTaskProgressDialog.h"
#include "KWFVisualManager.h"
#include "OptavoDevice.h"
#include "SonvixGlobals.h"
#include "SonvixResource.h"
#include "VixFormView.h"

namespace sonvix {

bool IsDiscJobRunning() { return g_bDiscJobRunning; }

bool RefuseWhileDiscJob()
{
    if (!g_bDiscJobRunning)
        return false;
    AfxMessageBox(IDS_MSG_JOB_RUNNING, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void SetDiscJobRunning(bool running) { g_bDiscJobRunning = running; }

// A code outside both groups, 0 included, gets the CD scale.
int MediumKindOfType(DWORD t)
{
    if ((t >= 5 && t <= 9) || t == 13)
        return 1;
    if (t == 14 || t == 20 || t == 21)
        return 2;
    return 0;
}

// The DVD codes are the ones for which MediumKindOfType returns 1 or 2; a code added to one
// function belongs in the other too.
double SingleSpeedOfType(DWORD t)
{
    return (t >= 5 && t <= 9) || t == 13 || t == 14 || t == 20 || t == 21 ? 1385.0 : 176.4;
}

CString SpeedText(DWORD kbps, double singleSpeed)
{
    // Adding 0.05 lifts values just below a whole number, and a remaining fraction of up to 0.1 is
    // dropped. At single speed 1385, 11040 gives 7.97 + 0.05 = 8.02 and "8x", while 3000 gives
    // 2.17 + 0.05 = 2.22 and "2.2x".
    const double x = kbps / singleSpeed + 0.05;
    char text[32];
    std::snprintf(text, sizeof text, x - std::floor(x) > 0.1 ? "%0.1fx" : "%0.fx", x);
    return text;
}

void FillWriteSpeeds(CComboBox& combo, const DeviceInfo& info, DWORD mediumType)
{
    const double single = SingleSpeedOfType(mediumType);
    combo.ResetContent();
    for (INT_PTR i = 0; i < info.m_WriteSpeeds.GetSize(); ++i) {
        const DWORD speed = info.m_WriteSpeeds[i];
        if (speed <= single)
            continue;
        // The index comes from the combo box, not from i: skipped speeds, or a sorted list, make
        // the two differ.
        const int index = combo.AddString(SpeedText(speed, single));
        if (index < 0)
            continue;
        combo.SetItemData(index, speed);
        // If no listed speed equals the drive's current one, nothing is selected here.
        if (speed == info.m_dwCurrentWriteSpeed)
            combo.SetCurSel(index);
    }
}

CString FilterDiscName(const CString& text)
{
    CString name = text;
    name.Replace("//", "");
    for (const char* c = "\\:*?\"<>|"; *c; ++c)
        name.Remove(*c);
    // Cut last, so that removed characters do not use up any of the 16 places.
    return name.Left(16);
}

void FilterDiscNameEdit(CWnd* edit)
{
    if (!edit || !edit->GetSafeHwnd())
        return;
    CString text;
    edit->GetWindowText(text);
    const CString filtered = FilterDiscName(text);
    // Stopping here when nothing changed leaves the caret alone and ends the recursion when this
    // runs from the edit's change notification, which SetWindowText raises again.
    if (filtered == text)
        return;
    int start = 0, end = 0;
    edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    edit->SetWindowText(filtered);
    // The caret cannot lie beyond the shortened text: after a 17th character is typed, it goes
    // from 17 back to 16.
    const int caret = start < filtered.GetLength() ? start : filtered.GetLength();
    edit->SendMessage(EM_SETSEL, caret, caret);
}

void StyleSectionLabel(CKWFLabel& label, CWnd* parent, int id, UINT iconId)
{
    if (!parent->GetDlgItem(id) || !label.SubclassDlgItem(id, parent))
        return;
    const FormLook& look = ProgramFormLook();
    label.SetTransparent(true, false);
    label.SetFontBold(true, false);
    label.SetTextColors(look.labelTextColor);
    label.SetGradientBackground(1, look.labelBandColor, look.bandEndColor, look.labelBandHeight);
    if (iconId) {
        label.LoadIcon(iconId);
        label.SetIconSpacing(2, false);
    }
}

// The program-wide running flag is not set here, although EndDiscJob clears it; setting it is left
// to the caller.
CKWFTaskProgressDialog* StartDiscJob(CWnd* owner, TaskBurnCreatedTree* task, UINT nameId, CString title)
{
    auto* dialog = new CKWFTaskProgressDialog(IDD_KWF_TASK_PROGRESS, owner);
    // One task: its progress is the whole run's.
    dialog->SetHideCurrentBar(true);
    dialog->SetBitmapCaption(true);
    if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance())
        dialog->SetGridColor(vm->GetTextProgressBarColor());
    // An ampersand marks a keyboard shortcut in menu and button texts and would be out of place in
    // the title.
    title.Remove('&');
    dialog->SetTitle(title);
    CString name;
    name.LoadString(nameId);
    name.Remove('&');
    dialog->AddTask(task, 100, name, title);
    if (!dialog->CreateModeless()) {
        delete dialog;
        return nullptr;
    }
    dialog->ShowWindow(SW_SHOW);
    return dialog;
}

// Takes the pointer by reference so that the caller's own copy becomes null. The running flag is
// cleared even without a dialog.
void EndDiscJob(CKWFTaskProgressDialog*& dialog)
{
    if (dialog) {
        // The window goes before the object, while the derived class can still handle its closing
        // messages.
        dialog->DestroyWindow();
        delete dialog;
        dialog = nullptr;
    }
    SetDiscJobRunning(false);
}

}  // namespace sonvix
