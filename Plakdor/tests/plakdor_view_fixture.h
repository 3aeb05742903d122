// The label view on a frame window of its own, for the tests that drive the real view: the
// test program's application object, the view's messages collected instead of shown, and a
// fixture with a frame, its label view and a new document.
#pragma once

#include <gtest/gtest.h>

#include "PlakdorDoc.h"
#include "PlakdorView.h"
#include "uidriver.h"

#include <functional>
#include <string>
#include <vector>

namespace plakdor_test {

// The application object of a test program (one per program, named after it).
class CTestApp : public CWinApp {
public:
    explicit CTestApp(const char* name) : CWinApp(name) {}
    BOOL InitInstance() override { return TRUE; }
};

// The messages the view (and the labels, where a test asks for them) would have shown.
inline std::vector<std::string> g_messages;
inline void Collect(const char* text) { g_messages.push_back(text); }

// A 760 x 760 frame "Etiketten" with a label view on a new document (the fixture deletes the
// document after the frame).
struct LabelViewFixture : testing::Test {
    CFrameWnd* frame = nullptr;
    CPlakdorView* view = nullptr;
    CPlakdorDoc* doc = nullptr;

    void SetUp() override
    {
        g_messages.clear();
        CPlakdorView::SetMessageSink(Collect);
        MakeFrame();
    }
    void TearDown() override
    {
        DropFrame();
        CPlakdorView::SetMessageSink(nullptr);
    }
    // Makes the frame, view and document; `beforeUpdate` gets the frame before its first
    // update shows it.
    void MakeFrame(const std::function<void(CFrameWnd*)>& beforeUpdate = nullptr)
    {
        doc = new CPlakdorDoc;
        doc->m_bAutoDelete = FALSE;  // deleted by the fixture after the frame
        CCreateContext ctx;
        ctx.m_pNewViewClass = RUNTIME_CLASS(CPlakdorView);
        ctx.m_pCurrentDoc = doc;
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Etiketten", WS_OVERLAPPEDWINDOW, CRect(0, 0, 760, 760), nullptr, nullptr, 0,
                                  &ctx));
        if (beforeUpdate)
            beforeUpdate(frame);
        frame->InitialUpdateFrame(doc, TRUE);
        view = static_cast<CPlakdorView*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(doc->OnNewDocument());
        view->Redraw();
        uid::PumpFor(100);
    }
    // Destroys the frame and deletes the document (a test that needs a fresh view calls this,
    // then MakeFrame again).
    void DropFrame()
    {
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        frame = nullptr;
        view = nullptr;
        uid::PumpFor(50);
        delete doc;
        doc = nullptr;
    }
};

}  // namespace plakdor_test
