// The task pages on their templates: each comes up with its header naming the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "IRadioForm.h"
#include "GeneralSettingsForm.h"
#include "ManageViewsForm.h"
#include "UpdateForm.h"
#include "AboutForm.h"
#include "CaptureForm.h"
#include "EditForm.h"
#include "CDCopyForm.h"
#include "ConvertForm.h"
#include "CDBurnForm.h"
#include "BlankDiscForm.h"
#include "ConvertDvdForm2.h"

namespace {

// Drains the thread's message queue and returns as soon as it is empty, so it never blocks waiting
// for new messages.
void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // MFC gets each message first, for dialog keys and the like; one it reports as handled
        // must not be dispatched a second time.
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}

} // namespace

TEST(TaskPages, EachPageShowsItsHeader)
{
    // `make` is a factory so that a page is constructed only on its own turn; `templateId` merely
    // labels a failure and does not select the template.
    struct Page {
        std::function<CVixFormView*()> make;
        UINT templateId;
        const char* header;
    };
    const Page pages[] = {
        {[] { return static_cast<CVixFormView*>(new CIRadioForm); }, 139, "Internetradio"},
        {[] { return static_cast<CVixFormView*>(new CGeneralSettingsForm); }, 145, "Allgemeine Einstellungen"},
        {[] { return static_cast<CVixFormView*>(new CManageViewsForm); }, 140, "Ansichtseinstellungen"},
        {[] { return static_cast<CVixFormView*>(new CUpdateForm); }, 141, "Update"},
        {[] { return static_cast<CVixFormView*>(new CAboutForm); }, 129, "Info über..."},
        {[] { return static_cast<CVixFormView*>(new CCaptureForm); }, 137, "Audio aufzeichnen"},
        {[] { return static_cast<CVixFormView*>(new CEditForm); }, 136, "Audiodateien bearbeiten"},
        {[] { return static_cast<CVixFormView*>(new CCDCopyForm); }, 134, "CD Kopieren"},
        {[] { return static_cast<CVixFormView*>(new CConvertForm); }, 138, "Audio konvertieren"},
        {[] { return static_cast<CVixFormView*>(new CCDBurnForm); }, 133, "CD/DVD erstellen"},
        {[] { return static_cast<CVixFormView*>(new CBlankDiscForm); }, 135, "Medium löschen"},
        {[] { return static_cast<CVixFormView*>(new CConvertDvdForm2); }, 310, "Audio auslesen"},
    };
    for (const auto& p : pages) {
        CWnd frame;
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "Seite", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 700, 600,
                                   nullptr, nullptr));
        // Not deleted here: an MFC view deletes itself when its window is destroyed, so `form` is
        // not to be used after the frame is gone.
        CVixFormView* form = p.make();
        ASSERT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 500), &frame,
                                 AFX_IDW_PANE_FIRST)) << p.templateId;
        // A frame window of MFC would trigger this call, but the parent here is a plain CWnd.
        form->OnInitialUpdate();
        Pump();
        // Zeroed, so a page without the header control compares as empty text and fails.
        char text[128] = {};
        ::GetDlgItemTextA(form->m_hWnd, IDC_FORM_HEADER, text, sizeof text);
        EXPECT_EQ(std::string(text), p.header) << p.templateId;
        // Destroys the child page too; the pump then clears leftover messages before the next
        // page.
        frame.DestroyWindow();
        Pump();
    }
}
