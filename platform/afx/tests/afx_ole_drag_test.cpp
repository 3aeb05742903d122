// Drag and drop inside one program under the real mouse: a window starts a drag of a text
// on the button press, another window's COleDropTarget takes it. The drag starts only once
// the mouse leaves the start rectangle, a release before that is no drag, Escape cancels,
// and the target sees client coordinates.
#include <gtest/gtest.h>

#include <afxole.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "uidriver.h"

namespace {

void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}

bool WaitFor(const std::function<bool()>& cond, DWORD ms)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        Pump();
        if (cond())
            return true;
        if (::GetTickCount() - start > ms)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

class CSourceWnd : public CWnd {
public:
    DROPEFFECT m_result = (DROPEFFECT)-1;
    afx_msg void OnLButtonDown(UINT, CPoint) {
        COleDataSource* src = new COleDataSource;
        HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, 7);
        std::memcpy(::GlobalLock(h), "Inhalt", 7);
        ::GlobalUnlock(h);
        src->CacheGlobalData(CF_TEXT, h);
        m_result = src->DoDragDrop(DROPEFFECT_COPY);
        src->InternalRelease();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSourceWnd, CWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CTextTarget : public COleDropTarget {
public:
    int m_enters = 0, m_leaves = 0, m_drops = 0;
    CPoint m_dropPoint{-1, -1};
    std::string m_text;
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* pData, DWORD, CPoint) override {
        ++m_enters;
        return pData->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* pData, DWORD, CPoint) override {
        return pData->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave(CWnd*) override { ++m_leaves; }
    BOOL OnDrop(CWnd*, COleDataObject* pData, DROPEFFECT, CPoint point) override {
        ++m_drops;
        m_dropPoint = point;
        if (HGLOBAL h = pData->GetGlobalData(CF_TEXT)) {
            m_text = static_cast<const char*>(::GlobalLock(h));
            ::GlobalUnlock(h);
            ::GlobalFree(h);
        }
        return TRUE;
    }
};

TEST(AfxDragDrop, RealMouseStartCancelAndDropInClientCoordinates)
{
    ASSERT_TRUE(AfxOleInit());
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    CSourceWnd source;
    ASSERT_TRUE(source.CreateEx(0, cls, "Quelle", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                nullptr));
    CWnd targetWnd;
    ASSERT_TRUE(targetWnd.CreateEx(0, cls, "Ziel", WS_POPUP | WS_BORDER | WS_VISIBLE, 450, 100, 200, 150, nullptr,
                                   nullptr));
    CTextTarget target;
    ASSERT_TRUE(target.Register(&targetWnd));
    ASSERT_TRUE(uid::Activate(source.m_hWnd));

    POINT start{50, 50};
    source.ClientToScreen(&start);
    POINT drop{60, 45};
    POINT dropScreen = drop;
    targetWnd.ClientToScreen(&dropScreen);

    enum class How { Drop, ReleaseInPlace, Escape };
    struct Case {
        const char* what;
        How how;
        DROPEFFECT result;
        int drops;
    } const cases[] = {
        {"dropped on the target", How::Drop, DROPEFFECT_COPY, 1},
        {"released before the drag started", How::ReleaseInPlace, DROPEFFECT_NONE, 0},
        {"cancelled with Escape over the target", How::Escape, DROPEFFECT_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys reach the thread of the foreground window: a window of another program shown
        // meanwhile would take Escape away from the drag's loop.
        ASSERT_TRUE(uid::Activate(source.m_hWnd));
        source.m_result = (DROPEFFECT)-1;
        target.m_drops = target.m_enters = target.m_leaves = 0;
        target.m_text.clear();
        std::atomic<bool> done{false};
        // The mouse from another thread: this one runs the drag's loop.
        std::thread hand([&] {
            uid::MoveTo(start);
            uid::ButtonDown();
            uid::PumpFor(50);
            if (c.how == How::ReleaseInPlace) {
                uid::ButtonUp();
            } else {
                uid::MoveTo(POINT{start.x + 15, start.y}, 3);
                uid::MoveTo(dropScreen, 10);
                uid::PumpFor(250);
                if (c.how == How::Escape) {
                    // Escape stays down until the drag's loop has seen it (a press shorter
                    // than one round of the loop on a busy machine would go unnoticed).
                    uid::KeyDown(VK_ESCAPE);
                    volatile DROPEFFECT* result = &source.m_result;
                    for (const DWORD t0 = ::GetTickCount();
                         *result == (DROPEFFECT)-1 && ::GetTickCount() - t0 < uid::kHangGuardMs;)
                        uid::PumpFor(50);
                    uid::KeyUp(VK_ESCAPE);
                }
                uid::ButtonUp();
            }
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done.load() && source.m_result != (DROPEFFECT)-1; }, uid::kHangGuardMs))
            << "waited for the drag to end";
        hand.join();
        EXPECT_EQ(c.result, source.m_result);
        EXPECT_EQ(c.drops, target.m_drops);
        if (c.how == How::Drop) {
            EXPECT_EQ(1, target.m_enters);
            EXPECT_EQ(CPoint(drop.x, drop.y), target.m_dropPoint);
            EXPECT_EQ("Inhalt", target.m_text);
        } else if (c.how == How::ReleaseInPlace) {
            EXPECT_EQ(0, target.m_enters);
        } else {
            EXPECT_EQ(1, target.m_enters);
            EXPECT_EQ(1, target.m_leaves);
        }
        uid::PumpFor(100);
    }
    target.Revoke();
    targetWnd.DestroyWindow();
    source.DestroyWindow();
}

}  // namespace
