// File drags of the framework: rows of a list dragged by the real mouse into another
// program's file drop target; the drop target's collection rules on a real folder tree
// through real data objects; the extra-data block; the data source's SetData; the drag
// image of a list's selection.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KWFDragSource.h"
#include "KWFDropFiles.h"
#include "KWFFileDropTarget.h"
#include "kwf_test_util.h"
#include "uidriver.h"

namespace {

// Handles what is queued and returns without waiting. Messages pass through AfxPreTranslateMessage
// first, as in MFC's own loop.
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

// Pumps, then tests the condition, so the condition is tried at least once even with ms at 0.
// Between rounds it sleeps until a message arrives or 20 ms pass, which also catches changes made
// by another thread or process.
bool WaitFor(const std::function<bool()>& cond, DWORD ms)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        Pump();
        if (cond())
            return true;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (::GetTickCount() - start > ms)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so a report that does not exist yet reads as
// no reports.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// ---- process A: a list of a folder's files that starts drags ------------------------------------
class CListHost : public CWnd {
public:
    CListCtrl m_list;
    DragSourceHelper m_helper;
    CString m_folder;
    std::string m_extra;
    // -1 marks a drag that has not ended. Both the test's wait and the mouse thread watch for it
    // to change, so it is reset before each drag.
    DROPEFFECT m_result = (DROPEFFECT)-1;
    int m_drags = 0;

    afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
        ++m_drags;
        // The call runs the whole drag and returns with its effect, so m_result changes only once
        // the drag is over. Without extra bytes a null pointer and length 0 are passed.
        m_result = BeginListCtrlDrag(pNMHDR, m_helper, m_folder, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE,
                                     m_extra.empty() ? nullptr : m_extra.data(), (DWORD)m_extra.size());
        *pResult = 0;
    }
    DECLARE_MESSAGE_MAP()
};
// 100 is the child id the test gives the list; with another id the notification would not reach
// OnBeginDrag.
BEGIN_MESSAGE_MAP(CListHost, CWnd)
    ON_NOTIFY(LVN_BEGINDRAG, 100, OnBeginDrag)
END_MESSAGE_MAP()

struct Report {
    std::vector<std::string> lines;  // of one drop
    // Returns what follows the key and one space: "effect" on the line "effect 2" gives "2". The
    // space in the comparison keeps a key from matching a longer one that begins alike. A missing
    // key yields a readable marker, so the comparison fails with a clear message.
    std::string Get(const std::string& key) const {
        for (const std::string& l : lines)
            if (l.compare(0, key.size() + 1, key + " ") == 0)
                return l.substr(key.size() + 1);
        return "<" + key + " missing>";
    }
};

// Parses the file from the start on each call. A report counts only once its "end" line is there,
// so one still being written is left out and the caller can simply ask again.
std::vector<Report> ReadReports(const std::string& path)
{
    std::vector<Report> out;
    std::istringstream in(ReadFile(path));
    std::string line;
    Report cur;
    while (std::getline(in, line)) {
        if (line == "end") {
            out.push_back(cur);
            cur = {};
        } else {
            cur.lines.push_back(line);
        }
    }
    return out;
}

TEST(KwfFileDrag, ListRowsDraggedByMouseIntoAnotherProgram)
{
    // OLE has to be initialised on the thread that runs the drag, which is this one.
    ASSERT_TRUE(AfxOleInit());
    std::string dir = kwftest::freshDir("kwf_drag_rows");
    const char* names[] = {"eins.wav", "zwei.mp3", "drei.ogg", "vier.wav", "fünf.mp3"};
    for (const char* n : names)
        WriteFile(dir + "\\" + n, std::string("Inhalt von ") + n);

    // Process B.
    std::string report = dir + "\\report.txt";
    // Both paths are quoted, since the folders may contain spaces.
    std::string cmd = "\"" + kwftest::binDir() + "kwf_drop_peer.exe\" \"" + report + "\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    uid::Match peerMatch;
    peerMatch.text = "Ablage";
    // The window belongs to the other process, so a search limited to this one would not find it.
    peerMatch.ownProcessOnly = false;
    HWND hPeer = uid::WaitForWindow(peerMatch, uid::kHangGuardMs);
    ASSERT_NE(nullptr, hPeer) << "waited for the receiving program's window";

    // Process A: the list.
    CListHost host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1)),
                              "Quelle", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 100, 360, 260, nullptr, nullptr));
    CRect rcList(10, 10, 340, 220);
    ASSERT_TRUE(host.m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, rcList, &host, 100));
    host.m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    for (int i = 0; i < 5; i++)
        host.m_list.InsertItem(i, names[i]);
    // Rows 1, 2 and 4 leave a gap, so the drop must carry just the selected files: zwei, drei and
    // fünf.
    for (int row : {1, 2, 4})
        host.m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    CreateDragSourceHelper(host.m_helper);
    EXPECT_NE(nullptr, host.m_helper.pDragSourceHelper);  // the shell's helper exists here
    ASSERT_TRUE(uid::Activate(host.m_hWnd));
    Pump();

    CRect rowRect;
    // The press lands on the label of row 1, which is already selected. Pressing an unselected row
    // would replace the selection before the drag starts.
    host.m_list.GetItemRect(1, &rowRect, LVIR_LABEL);
    POINT from = rowRect.CenterPoint();
    host.m_list.ClientToScreen(&from);
    CRect peerRect;
    ::GetWindowRect(hPeer, &peerRect);
    POINT to = peerRect.CenterPoint();

    // One drag: the folder put before the row names, whether Control is held, the extra bytes sent
    // along, and the effect that both sides must report.
    struct Case {
        std::string folder;
        bool control;
        // May contain zero bytes. The second case therefore gives its length of 8 explicitly;
        // without it the string would end after "Zus".
        std::string extra;
        DROPEFFECT expected;
    } const cases[] = {
        {dir + "\\", false, "", DROPEFFECT_MOVE},  // the folder ends with a backslash already
        {dir, true, std::string("Zus\0tz\x01\xff", 8), DROPEFFECT_COPY},  // and without drag-image helper
    };
    // The peer's reports pile up in one file over both drags, so drop number n is found at index n
    // - 1.
    size_t dropNo = 0;
    for (const Case& c : cases) {
        host.m_folder = c.folder.c_str();
        if (c.control && host.m_helper.pDragSourceHelper) {  // a drag without the shell's helper works too
            host.m_helper.pDragSourceHelper->Release();
            host.m_helper.pDragSourceHelper = nullptr;
        }
        host.m_extra = c.extra;
        host.m_result = (DROPEFFECT)-1;
        int dragsBefore = host.m_drags;
        // The real mouse, from another thread: this one runs the drag's loop.
        std::atomic<bool> done{false};
        std::thread hand([&] {
            uid::MoveTo(from);
            uid::ButtonDown();
            // A move of 20 pixels is beyond the usual drag threshold, so the list announces the
            // drag. The thread then waits for the drag loop before it heads for the target.
            POINT step{from.x + 20, from.y + 5};
            uid::MoveTo(step, 4);
            uid::WaitForDragLoop(host.m_list.m_hWnd, uid::kHangGuardMs);
            uid::PumpFor(300);
            uid::MoveTo(to, 12);
            uid::PumpFor(300);
            // Control goes down over the target: crossing into another program's window
            // makes Wine re-read the modifier keys from the X server, which knows nothing
            // of injected keys.
            if (c.control)
                uid::KeyDown(VK_CONTROL);
            POINT landing{to.x + 3, to.y + 3};
            uid::MoveTo(landing, 2);
            uid::PumpFor(300);
            uid::ButtonUp();
            // Control stays down until well after the button is released, because the key state at
            // the drop decides between copy and move.
            if (c.control) {
                uid::PumpFor(300);
                uid::KeyUp(VK_CONTROL);
            }
            done = true;
            // The drag's loop runs inside the button-down handler of the main thread: if it
            // has not ended when the hang guard has passed since the button went up, Escape
            // ends it, so a lost input fails the test instead of hanging it.
            volatile DROPEFFECT* result = &host.m_result;
            // Reads the marker every 100 ms and leaves early when the drag ends by itself, so
            // Escape is sent only to a drag that is stuck.
            for (DWORD waited = 0; waited < uid::kHangGuardMs && *result == (DROPEFFECT)-1; waited += 100)
                ::Sleep(100);
            if (*result == (DROPEFFECT)-1) {
                uid::KeyDown(VK_ESCAPE);
                uid::PumpFor(200);
                uid::KeyUp(VK_ESCAPE);
                uid::ButtonUp();
            }
        });
        // The button press is dispatched by the pump inside WaitFor, so the drag runs nested in
        // there and the condition is not looked at until it ends. The time limit alone could
        // therefore not stop a hanging drag.
        EXPECT_TRUE(WaitFor([&] { return done.load() && host.m_result != (DROPEFFECT)-1; }, uid::kHangGuardMs))
            << "waited for the drag to end";
        // Joined before the next round, because the thread refers to this round's case, flag and
        // host.
        hand.join();
        EXPECT_EQ(dragsBefore + 1, host.m_drags);
        EXPECT_EQ(c.expected, host.m_result) << (c.control ? "with Control" : "plain");

        ++dropNo;
        std::vector<Report> reports;
        // The last parsed reports stay in the outer variable for the checks below.
        EXPECT_TRUE(WaitFor([&] { reports = ReadReports(report); return reports.size() >= dropNo; }, uid::kHangGuardMs))
            << "waited for the drop's report";
        // Leaves the loop instead of indexing a missing report; unlike a fatal assertion this
        // still reaches the code that closes the peer and the host.
        if (reports.size() < dropNo)
            break;
        const Report& r = reports[dropNo - 1];
        EXPECT_EQ("1029 1 1", r.Get("msg"));
        EXPECT_EQ(std::to_string(c.expected), r.Get("effect"));
        // 0xFC is the ü of the last name in Windows-1252, so the names above have to reach the
        // list in that code page. The files are expected in row order.
        std::string want = dir + "\\zwei.mp3|" + dir + "\\drei.ogg|" + dir + "\\f\xfcnf.mp3";
        EXPECT_EQ("20 0 1 " + want, r.Get("raw"));
        EXPECT_EQ(want, r.Get("files"));
        std::string hex;
        // Taken as unsigned char, so that 0xFF prints as ff and is not sign-extended. The second
        // case gives 5a757300747a01ff, which proves that the zero byte did not cut the data short.
        for (unsigned char b : c.extra) {
            char x[4];
            std::snprintf(x, sizeof x, "%02x", b);
            hex += x;
        }
        EXPECT_EQ(hex, r.Get("extra"));
        const bool offered = r.Get("formats").find(KWF_DRAG_EXTRA_FORMAT) != std::string::npos;
        // The extra format must be offered exactly when there are extra bytes, not as an empty
        // block.
        EXPECT_EQ(!c.extra.empty(), offered) << r.Get("formats");
    }
    uid::CaptureScreen().SavePng(uid::ArtifactPath("kwf_drag_rows.png"));

    ::PostMessage(hPeer, WM_CLOSE, 0, 0);
    // The peer ends by itself after WM_CLOSE; its handle is needed for this wait and is closed
    // afterwards.
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pi.hProcess, uid::kHangGuardMs))
        << "waited for the receiving program to end";
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    host.DestroyWindow();
}

// ---- the drop target's rules, through real data objects -------------------------------------------
// A data source offering the names as a file list (and an extra block when given).
COleDataSource* MakeSource(const std::vector<std::string>& names, const std::string* extraBlock = nullptr)
{
    // Reference counted and created with one reference, which the caller gives back with
    // InternalRelease.
    COleDataSource* src = new COleDataSource;
    std::vector<unsigned char> block = KWF::BuildDropFiles(names);
    // Moveable memory is what global data in OLE transfers uses, so the block is reached through
    // GlobalLock.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(::GlobalLock(h), block.data(), block.size());
    ::GlobalUnlock(h);
    // The data source takes the handle over, so it is not freed here.
    src->CacheGlobalData(CF_HDROP, h);
    if (extraBlock) {
        HGLOBAL e = ::GlobalAlloc(GMEM_MOVEABLE, extraBlock->size());
        std::memcpy(::GlobalLock(e), extraBlock->data(), extraBlock->size());
        ::GlobalUnlock(e);
        src->CacheGlobalData((CLIPFORMAT)::RegisterClipboardFormatA(KWF_DRAG_EXTRA_FORMAT), e);
    }
    return src;
}

// Returns true for a path to keep. The comparison ignores case, and the length must exceed 4, so
// "c.tmp" is refused while a bare ".tmp" passes.
bool RefuseTmp(void*, LPCSTR path)
{
    size_t n = std::strlen(path);
    return !(n > 4 && _stricmp(path + n - 4, ".tmp") == 0);
}

// Puts the collected names into one string, such as "a|b", so a case can state its expectation as
// text; an empty list gives an empty string.
std::string Joined(const CStringArray& a)
{
    std::string s;
    for (INT_PTR i = 0; i < a.GetSize(); i++)
        s += (i ? "|" : "") + a[i].str();
    return s;
}

TEST(KwfFileDropTarget, CollectsByTheRulesAndPostsOnDrop)
{
    ASSERT_TRUE(AfxOleInit());
    std::string dir = kwftest::freshDir("kwf_drop_rules");
    std::string fileA = dir + "\\a.wav", fileB = dir + "\\b.wav", refused = dir + "\\c.tmp";
    std::string folder = dir + "\\Ordner", link = dir + "\\Verkn\xfcpfung.lnk";
    WriteFile(fileA, "a");
    WriteFile(fileB, "b");
    WriteFile(refused, "c");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    {  // a shell link to fileA
        IShellLinkA* sl = nullptr;
        ASSERT_EQ(S_OK, ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&sl));
        sl->SetPath(fileA.c_str());
        IPersistFile* pf = nullptr;
        sl->QueryInterface(IID_IPersistFile, (void**)&pf);
        WCHAR w[MAX_PATH];
        ::MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, w, MAX_PATH);
        // IPersistFile takes wide paths only, hence the conversion from the ANSI code page before
        // saving.
        ASSERT_EQ(S_OK, pf->Save(w, TRUE));
        pf->Release();
        sl->Release();
    }

    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Ziel", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));

    // Names offered, whether there is a window to notify, and what must come out. weg.wav is never
    // created: one such name drops the two good files as well, whereas a file refused by the
    // filter drops only itself.
    struct Case {
        const char* what;
        std::vector<std::string> names;
        bool notify;
        std::string collected;
        DROPEFFECT effect;
    } const cases[] = {
        {"a vanished name empties the list", {fileA, dir + "\\weg.wav", fileB}, true, "", DROPEFFECT_NONE},
        {"a refused file beside a folder", {folder, refused}, true, folder, DROPEFFECT_MOVE},
        {"a shortcut gives its target", {link, fileB}, true, fileA + "|" + fileB, DROPEFFECT_MOVE},
        {"no notify window collects nothing", {fileA}, false, "", DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKWFFileDropTarget target(&wnd, c.notify ? &wnd : nullptr, WM_FILES_DROPPED);
        target.m_pfnFilter = RefuseTmp;
        // The test calls the interface directly, in the order OLE would during a drag, so neither
        // the mouse nor a registered window is needed. GetInterface adds no reference, so none is
        // released.
        IDropTarget* pTarget = (IDropTarget*)target.GetInterface(&IID_IDropTarget);
        COleDataSource* src = MakeSource(c.names);
        IDataObject* obj = src->GetDataObject();
        POINTL pt{10, 10};
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(S_OK, pTarget->DragEnter(obj, 0, pt, &effect));
        EXPECT_EQ(c.collected, Joined(target.m_files));
        EXPECT_EQ(c.effect, effect);
        // The effect goes in as what the source allows and comes back as what the target chose, so
        // it is refilled before each call.
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        pTarget->DragOver(0, pt, &effect);
        EXPECT_EQ(c.effect, effect);

        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(S_OK, pTarget->Drop(obj, 0, pt, &effect));
        EXPECT_EQ(c.effect, effect);  // refused: none
        EXPECT_EQ(c.effect, target.m_dwLastDropEffect);
        MSG msg{};
        // The drop posts its message instead of sending it, so it is waiting in the queue when
        // Drop returns. Taking it out here keeps it from being found by the next case.
        bool posted = ::PeekMessage(&msg, wnd.m_hWnd, WM_FILES_DROPPED, WM_FILES_DROPPED, PM_REMOVE);
        EXPECT_EQ(c.effect != DROPEFFECT_NONE, posted);
        if (posted) {
            // The message carries the target itself, through which the receiver can get at the
            // files, and the window dropped on.
            EXPECT_EQ((WPARAM)&target, msg.wParam);
            EXPECT_EQ((LPARAM)wnd.m_hWnd, msg.lParam);
        }
        src->InternalRelease();
    }
    wnd.DestroyWindow();
}

TEST(KwfFileDropTarget, ExtraDataCountMustFitItsBlock)
{
    ASSERT_TRUE(AfxOleInit());
    std::string dir = kwftest::freshDir("kwf_drop_extra");
    std::string file = dir + "\\a.wav";
    WriteFile(file, "a");
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Ziel", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));

    // Lays out a block as a 4-byte count, lowest byte first, followed by the bytes. The count is
    // free to disagree with them: 1000 becomes e8 03 00 00 whatever follows.
    auto block = [](uint32_t count, const std::string& bytes) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; i++)
            b[size_t(i)] = char(count >> (8 * i));
        return b + bytes;
    };
    // A count larger than the bytes present yields nothing at all, even when it is off by one (6
    // for 5 bytes). A smaller count is obeyed: 2 of "Daten" gives "Da".
    struct Case {
        const char* what;
        std::string block;
        std::string expected;
    } const cases[] = {
        {"count and bytes agree", block(5, "Daten"), "Daten"},
        {"count exceeds the block", block(1000, "Daten"), ""},
        {"count one past the block", block(6, "Daten"), ""},
        {"block shorter than the count field", std::string("\x05\x00", 2), ""},
        {"count smaller than the block", block(2, "Daten"), "Da"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKWFFileDropTarget target(&wnd, &wnd, WM_FILES_DROPPED);
        IDropTarget* pTarget = (IDropTarget*)target.GetInterface(&IID_IDropTarget);
        COleDataSource* src = MakeSource({file}, &c.block);
        POINTL pt{1, 1};
        DWORD effect = DROPEFFECT_MOVE;
        pTarget->DragEnter(src->GetDataObject(), 0, pt, &effect);
        // Built from pointer and length, since the data need not end with a zero. Where nothing is
        // expected, the length must be 0 too.
        EXPECT_EQ(c.expected, std::string((const char*)target.m_pExtraData ? (const char*)target.m_pExtraData : "",
                                          target.m_nExtraDataLength));
        // Ends the drag without a drop while the data source still exists.
        pTarget->DragLeave();
        src->InternalRelease();
    }
    wnd.DestroyWindow();
}

// ---- the data source's SetData --------------------------------------------------------------------------
TEST(KwfDragSource, SetDataKeepsUnknownFormatsWithoutTakingTheCallersBlock)
{
    ASSERT_TRUE(AfxOleInit());
    const CLIPFORMAT cf = (CLIPFORMAT)::RegisterClipboardFormatA("KwfDragTestPicture");
    // With FALSE the caller keeps the block, so the source must work on a copy; with TRUE
    // ownership passes to the source.
    for (BOOL release : {FALSE, TRUE}) {
        SCOPED_TRACE(release ? "fRelease" : "no fRelease");
        COleDataSourceEx* src = new COleDataSourceEx;
        IDataObject* obj = src->GetDataObject();
        // Five letters and the terminating zero, so the content can be compared as a string.
        HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, 6);
        std::memcpy(::GlobalLock(h), "Bild!", 6);
        ::GlobalUnlock(h);
        FORMATETC fmt{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM stg{};
        stg.tymed = TYMED_HGLOBAL;
        stg.hGlobal = h;
        EXPECT_EQ(S_OK, obj->SetData(&fmt, &stg, release));
        STGMEDIUM out{};
        ASSERT_EQ(S_OK, obj->GetData(&fmt, &out));
        EXPECT_STREQ("Bild!", (const char*)::GlobalLock(out.hGlobal));
        ::GlobalUnlock(out.hGlobal);
        ::ReleaseStgMedium(&out);
        // The medium fetched above has been released already; the source must still have the
        // format.
        EXPECT_EQ(S_OK, obj->QueryGetData(&fmt));
        src->InternalRelease();  // the source goes with what it owns
        if (!release) {
            // Still the caller's, intact.
            ASSERT_NE(nullptr, ::GlobalLock(h));
            EXPECT_STREQ("Bild!", (const char*)::GlobalLock(h));
            ::GlobalUnlock(h);
            ::GlobalUnlock(h);
            // GlobalFree returns null on success, which would not happen had the source freed the
            // block already.
            EXPECT_EQ(nullptr, ::GlobalFree(h));
        }
    }
}

TEST(KwfDragSource, OnlyAListOfThisProgramStartsADrag)
{
    ASSERT_TRUE(AfxOleInit());
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, AfxRegisterWndClass(0), "Keine Liste", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    HWND foreign = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT, 0, 0, 50, 50, nullptr, nullptr,
                                     nullptr, nullptr);  // a list view without a CListCtrl object
    ASSERT_NE(nullptr, foreign);
    DragSourceHelper helper;
    // An ordinary window, a list view without an MFC object and no window at all: each is turned
    // down before a drag loop starts, otherwise the call would sit waiting for the mouse.
    for (HWND from : {plain.m_hWnd, foreign, (HWND) nullptr}) {
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = from;
        nm.hdr.code = LVN_BEGINDRAG;
        EXPECT_EQ(DROPEFFECT_NONE, BeginListCtrlDrag(&nm.hdr, helper, "C:\\", 0, DROPEFFECT_COPY));
    }
    EXPECT_EQ(DROPEFFECT_NONE, BeginListCtrlDrag(nullptr, helper, "C:\\", 0, DROPEFFECT_COPY));
    ::DestroyWindow(foreign);
    plain.DestroyWindow();
}

// ---- the drag image of a list's selection ---------------------------------------------------------------
TEST(KwfListDragImage, UnitesTheVisibleSelectedRowsOnly)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "Liste", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 280, 150), &host, 7));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 400);  // wider than the list: clipped at its width
    for (int i = 0; i < 40; i++)
        list.InsertItem(i, ("Datei " + std::to_string(i)).c_str());
    EXPECT_EQ(nullptr, CreateListDragImage(&list));  // nothing selected

    for (int row : {2, 3, 30})  // row 30 is scrolled out of view
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    Pump();
    // Makes sure that row 30 really is out of view; otherwise the height check below would prove
    // nothing about hidden rows.
    ASSERT_LT(list.GetTopIndex() + list.GetCountPerPage(), 30);
    CRect r2, r3, client;
    list.GetItemRect(2, &r2, LVIR_BOUNDS);
    list.GetItemRect(3, &r3, LVIR_BOUNDS);
    list.GetClientRect(&client);
    // Starts at values the function must overwrite, so an output left untouched fails the
    // comparison with 0.
    POINT topLeft{-1, -1};
    CImageList* img = CreateListDragImage(&list, &topLeft);
    ASSERT_NE(nullptr, img);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(img->m_hImageList, &cx, &cy);
    // The column is 400 pixels wide, but the image stops at the client width.
    EXPECT_EQ(client.Width(), cx);
    // Rows 2 and 3 are neighbours, so the image is two rows high, 34 pixels with rows of 17.
    // Counting row 30 would make it far taller.
    EXPECT_EQ(r3.bottom - r2.top, cy);
    EXPECT_EQ(0, topLeft.x);
    EXPECT_EQ(r2.top, topLeft.y);
    EXPECT_EQ(1, img->GetImageCount());
    // The image list belongs to the caller, who deletes it.
    delete img;

    // Scrolled so that row 2 is above the view: row 3 alone.
    list.Scroll(CSize(0, 3 * r2.Height()));
    Pump();
    // Scrolling by three row heights has moved rows 0 to 2 out at the top, so of the selected rows
    // only row 3 is left, as the first one visible.
    ASSERT_EQ(3, list.GetTopIndex());
    CRect r3now;
    list.GetItemRect(3, &r3now, LVIR_BOUNDS);
    img = CreateListDragImage(&list, &topLeft);
    ASSERT_NE(nullptr, img);
    ImageList_GetIconSize(img->m_hImageList, &cx, &cy);
    EXPECT_EQ(r3now.Height(), cy);
    // The position follows the row to its new place, so it is compared with the rectangle read
    // after scrolling.
    EXPECT_EQ(r3now.top, topLeft.y);
    delete img;
    host.DestroyWindow();
}

}  // namespace
