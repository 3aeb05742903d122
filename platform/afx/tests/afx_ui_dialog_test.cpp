// The file dialog of the layer on the system's open and save dialogs, in the explorer
// style and the old style, answered by a timer of the test's thread that types a name,
// picks a file type and presses OK (by control messages).
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>

#include "afx_ui_helpers.h"

namespace {

// What the answering timer does and what it saw.
struct Answer {
    HWND owner = nullptr;
    std::string name;        // typed into the name field
    int filterIndex = 0;     // picked (1-based), 0 keeps the dialog's
    int okWanted = 1;        // OK presses to make
    int okPressed = 0;
    bool openAfterOk = false;  // the dialog was still there after an OK press
    std::string okText;      // text of the OK button when first seen
    std::string prompt;      // text of a question box, answered with Yes
    HWND dialog = nullptr;   // the dialog window seen
    const char* shot = nullptr;  // screenshot name (SV_SCREENSHOT_DIR)
    DWORD started = 0;
};
Answer* g_answer = nullptr;

std::string childTexts(HWND h)
{
    std::string all;
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = {};
        ::GetClassNameA(c, cls, sizeof cls);
        if (!lstrcmpiA(cls, "Static"))
            all += afxui::WindowText(c) + "\n";
    }
    return all;
}

void typeName(HWND dlg, const std::string& name)
{
    // The explorer style names the field edt1 or cmb13, the old style edt1.
    for (int id : {edt1, cmb13})
        if (HWND h = ::GetDlgItem(dlg, id))
            ::SetWindowTextA(h, name.c_str());
}

void CALLBACK answerTick(HWND, UINT, UINT_PTR, DWORD)
{
    Answer* a = g_answer;
    if (!a)
        return;
    HWND dlg = afxui::FindThreadWindow("#32770", a->owner);
    if (!dlg)
        return;
    a->dialog = dlg;
    // A question on top of the dialog: note it and say yes.
    if (HWND box = afxui::FindThreadWindow("#32770", dlg)) {
        a->prompt = childTexts(box);
        ::PostMessage(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), (LPARAM)::GetDlgItem(box, IDYES));
        return;
    }
    if (::GetTickCount() - a->started > afxui::kHangGuardMs) {
        ::PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);  // give up; the test fails on the result
        return;
    }
    if (a->okPressed >= a->okWanted) {
        a->openAfterOk = true;
        return;
    }
    if (a->okPressed == 0) {
        if (a->shot)
            afxui::Screenshot(dlg, a->shot);
        a->okText = afxui::WindowText(::GetDlgItem(dlg, IDOK));
        if (a->filterIndex > 0) {
            HWND combo = ::GetDlgItem(dlg, cmb1);
            ::SendMessage(combo, CB_SETCURSEL, WPARAM(a->filterIndex - 1), 0);
            // As a pick with the mouse reports it.
            ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), (LPARAM)combo);
            ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), (LPARAM)combo);
        }
    } else {
        a->openAfterOk = true;
    }
    typeName(dlg, a->name);
    ++a->okPressed;
    ::PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(dlg, IDOK));
}

// Runs the dialog with the answering timer.
INT_PTR runAnswered(CFileDialog& dlg, Answer& a)
{
    a.started = ::GetTickCount();
    g_answer = &a;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 200, answerTick);
    INT_PTR r = dlg.DoModal();
    ::KillTimer(nullptr, timer);
    g_answer = nullptr;
    return r;
}

CString tempFolder()
{
    char dir[MAX_PATH];
    ::GetTempPathA(MAX_PATH, dir);
    CString d = CString(dir) + "afx_file_dialog";
    ::CreateDirectoryA(d, nullptr);
    return d;
}

class CHost : public CWnd {
public:
    BOOL CreateHost() {
        return CreateEx(0, AfxRegisterWndClass(0), "Dateien", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                        nullptr, nullptr);
    }
};

const char kFilter[] = "Alle Dateien (*.*)|*.*|Wave-Dateien (*.wav)|*.wav|Text (*.txt)|*.txt||";

class CCheckedDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    int refuseCount = 1;
    int fileNameOk = 0, initDone = 0, initDialog = 0, okCalls = 0;
    HWND parentAtInit = nullptr;
    CString pathAtCheck;

    BOOL OnInitDialog() override {
        ++initDialog;
        return CFileDialog::OnInitDialog();
    }
    void OnInitDone() override {
        ++initDone;
        parentAtInit = GetParent()->GetSafeHwnd();
        SetControlText(IDOK, "Übernehmen");
    }
    BOOL OnFileNameOK() override {
        ++fileNameOk;
        pathAtCheck = GetPathName();
        return fileNameOk <= refuseCount;  // TRUE keeps the dialog open
    }
    void OnOK() override {
        ++okCalls;
        CFileDialog::OnOK();
    }
};

}  // namespace

TEST(AfxFileDialog, ExplorerStyleReturnsTypedPathFilterAndDefaultExtension)
{
    CHost host;
    ASSERT_TRUE(host.CreateHost());
    CString dir = tempFolder();
    CCheckedDialog dlg(FALSE, "wav", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, &host);
    Answer a;
    a.owner = host.m_hWnd;
    a.name = std::string(dir) + "\\neu";
    a.filterIndex = 2;
    a.okWanted = 2;  // the first press is refused by OnFileNameOK
    a.shot = "afx_file_dialog_explorer";
    ASSERT_EQ(runAnswered(dlg, a), IDOK) << "extended error " << CommDlgExtendedError();
    EXPECT_STREQ(dlg.GetPathName(), dir + "\\neu.wav");
    EXPECT_STREQ(dlg.GetFileName(), "neu.wav");
    EXPECT_STREQ(dlg.GetFileExt(), "wav");
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
    EXPECT_EQ(dlg.fileNameOk, 2);
    EXPECT_TRUE(a.openAfterOk) << "the refused press closed the dialog";
    EXPECT_EQ(dlg.initDialog, 1);
    EXPECT_EQ(dlg.initDone, 1);
    EXPECT_NE(dlg.parentAtInit, nullptr);
    EXPECT_EQ(dlg.parentAtInit, a.dialog) << "GetParent() is not the real dialog";
    EXPECT_EQ(a.okText, "Übernehmen");
    EXPECT_STREQ(dlg.pathAtCheck, dir + "\\neu.wav");
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    host.DestroyWindow();
}

TEST(AfxFileDialog, OldStyleOpenCallsInitDialogAndOk)
{
    CHost host;
    ASSERT_TRUE(host.CreateHost());
    CString dir = tempFolder();
    CString file = dir + "\\vorhanden.txt";
    {
        CFile f(file, CFile::modeCreate | CFile::modeWrite);
        f.Write("x", 1);
    }
    CCheckedDialog dlg(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, &host);
    dlg.m_ofn.Flags &= ~OFN_EXPLORER;
    dlg.refuseCount = 0;
    Answer a;
    a.owner = host.m_hWnd;
    a.name = std::string(file);
    a.filterIndex = 3;
    a.shot = "afx_file_dialog_old_style";
    ASSERT_EQ(runAnswered(dlg, a), IDOK) << "extended error " << CommDlgExtendedError();
    EXPECT_STREQ(dlg.GetPathName(), file);
    EXPECT_STREQ(dlg.GetFileName(), "vorhanden.txt");
    EXPECT_STREQ(dlg.GetFileExt(), "txt");
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 3u);
    EXPECT_EQ(dlg.initDialog, 1);
    EXPECT_EQ(dlg.initDone, 0);  // explorer style only
    EXPECT_GE(dlg.okCalls, 1);
    EXPECT_EQ(dlg.fileNameOk, 1);
    CFile::Remove(file);
    host.DestroyWindow();
}

TEST(AfxFileDialog, SavingOverAnExistingFileAsksFirst)
{
    CHost host;
    ASSERT_TRUE(host.CreateHost());
    CString dir = tempFolder();
    CString file = dir + "\\alt.wav";
    {
        CFile f(file, CFile::modeCreate | CFile::modeWrite);
        f.Write("RIFF", 4);
    }
    CFileDialog dlg(FALSE, "wav", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, &host);
    Answer a;
    a.owner = host.m_hWnd;
    a.name = std::string(file);
    ASSERT_EQ(runAnswered(dlg, a), IDOK) << "extended error " << CommDlgExtendedError();
    EXPECT_FALSE(a.prompt.empty()) << "no question before overwriting";
    EXPECT_STREQ(dlg.GetPathName(), file);
    CFile::Remove(file);
    host.DestroyWindow();
}
