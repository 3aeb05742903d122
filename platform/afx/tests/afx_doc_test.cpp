// A single-document program in this process: new, change, save as through the real file
// dialog, the save prompt, reopening by a drop on the frame, a truncated file.
#include "afxwin.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "afx_app_res.h"
#include "uidriver.h"

namespace {

class CNumDoc : public CDocument {
    DECLARE_DYNCREATE(CNumDoc)
public:
    int m_nNumber = 0;
    CString m_strText;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_nNumber << m_strText;
        else
            ar >> m_nNumber >> m_strText;
    }
    void DeleteContents() override
    {
        m_nNumber = 0;
        m_strText.Empty();
    }
};
IMPLEMENT_DYNCREATE(CNumDoc, CDocument)

class CNumView : public CView {
    DECLARE_DYNCREATE(CNumView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CNumView, CView)

std::string TempFile(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void DropFile(HWND frame, const std::string& path)
{
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    auto* df = static_cast<DROPFILES*>(GlobalLock(h));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = FALSE;
    memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
    GlobalUnlock(h);
    // Sent as the system sends it after a drag (the frame frees the handle).
    SendMessageA(frame, WM_DROPFILES, (WPARAM)h, 0);
}

TEST(AfxDocument, SaveAsPromptDropAndTruncatedFile)
{
    CWinApp* pApp = AfxGetApp();
    ASSERT_NE(pApp, nullptr);
    pApp->AddDocTemplate(new CSingleDocTemplate(IDR_PROBEDOC, RUNTIME_CLASS(CNumDoc), RUNTIME_CLASS(CFrameWnd),
                                                RUNTIME_CLASS(CNumView)));
    pApp->OnFileNew();
    auto* pFrame = dynamic_cast<CFrameWnd*>(pApp->m_pMainWnd);
    ASSERT_NE(pFrame, nullptr);
    HWND hFrame = pFrame->m_hWnd;
    auto* pDoc = dynamic_cast<CNumDoc*>(pFrame->GetActiveDocument());
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->GetTitle(), CString("Untitled"));
    EXPECT_TRUE(IsWindowVisible(hFrame));
    uid::PumpFor(200);
    EXPECT_EQ(uid::WindowText(hFrame), "Probe - Untitled");
    uid::CaptureWindow(hFrame, false).SavePng(uid::ArtifactPath("afx_doc_frame.png"));

    // New content, saved under a name given in the real save dialog.
    std::string path = TempFile("afx_doc_test.sdoc");
    DeleteFileA(path.c_str());
    pDoc->m_nNumber = 4711;
    pDoc->m_strText = "Gr\xFC\xDF" "e";
    pDoc->SetModifiedFlag();
    {
        uid::DialogAnswerer answerer({uid::Answer{"", "Speichern", path}});
        pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
        ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs));
        EXPECT_TRUE(answerer.Events()[0].fileDialog);
    }
    // A 32-bit number, then the string: its length in one byte and its code page 1252 text.
    EXPECT_EQ(ReadBytes(path), std::string("\x67\x12\x00\x00\x05Gr\xFC\xDF" "e", 10));
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_EQ(pDoc->GetTitle(), CString("afx_doc_test.sdoc"));
    EXPECT_EQ(uid::WindowText(hFrame), "Probe - afx_doc_test.sdoc");

    // A changed document asks before the frame closes; Cancel keeps both.
    pDoc->m_nNumber = 1;
    pDoc->SetModifiedFlag();
    {
        uid::DialogAnswerer answerer({uid::Answer{"", "Abbrechen"}});
        pFrame->SendMessage(WM_CLOSE);
        ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs));
        EXPECT_EQ(answerer.Events()[0].text, "Save changes to afx_doc_test.sdoc?");
        EXPECT_EQ(answerer.Events()[0].pressed, "Abbrechen");
    }
    ASSERT_TRUE(IsWindow(hFrame));

    // New asks too; No drops the change and starts an empty document.
    {
        uid::DialogAnswerer answerer({uid::Answer{"", "Nein"}});
        pFrame->SendMessage(WM_COMMAND, ID_FILE_NEW);
        // The answerer records the prompt just after it pressed the button.
        EXPECT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs));
        EXPECT_EQ(answerer.Events().size(), 1u);
    }
    EXPECT_EQ(pDoc->m_nNumber, 0);
    EXPECT_EQ(pDoc->GetTitle(), CString("Untitled"));
    // Dropped on the frame, the saved file comes back.
    {
        uid::DialogAnswerer answerer({});
        DropFile(hFrame, path);
        EXPECT_TRUE(uid::WaitUntil([&] { return pDoc->m_nNumber == 4711; }, uid::kHangGuardMs));
        EXPECT_TRUE(answerer.Events().empty()) << "an unchanged document goes without asking";
    }
    EXPECT_EQ(pDoc->m_strText, CString("Gr\xFC\xDF" "e"));
    EXPECT_FALSE(pDoc->IsModified());

    // A truncated file: the load-failure prompt, and nothing of it stays.
    std::string bad = TempFile("afx_doc_bad.sdoc");
    {
        std::ofstream out(bad, std::ios::binary | std::ios::trunc);
        out.write("\x67\x12\x00\x00\x05Gr", 7);
    }
    {
        uid::DialogAnswerer answerer({uid::Answer{"", "OK"}});
        EXPECT_EQ(pApp->OpenDocumentFile(bad.c_str()), nullptr);
        ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs));
        EXPECT_EQ(answerer.Events()[0].text, "Unexpected file format.");
    }
    EXPECT_EQ(pDoc->m_nNumber, 0);
    EXPECT_TRUE(pDoc->m_strText.IsEmpty());
    EXPECT_TRUE(pDoc->GetPathName().IsEmpty());
    EXPECT_EQ(pDoc->GetTitle(), CString("Untitled"));

    // Closed without changes: no prompt, frame and document go, the loop is told to end.
    {
        uid::DialogAnswerer answerer({});
        pFrame->SendMessage(WM_CLOSE);
        MSG msg;
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        uid::PumpFor(200);
        EXPECT_TRUE(answerer.Events().empty());
    }
    EXPECT_FALSE(IsWindow(hFrame));
    EXPECT_EQ(pApp->m_pMainWnd, nullptr);
    delete pApp->m_pDocManager;
    pApp->m_pDocManager = nullptr;
}

}  // namespace
