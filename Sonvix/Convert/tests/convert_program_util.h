// What the conversion page's program test uses to meet the real Sonvix2.exe as a user does:
// reading the controls of the other process (list cells through a buffer in its memory),
// real clicks and keys on its controls and message boxes, the status picture of a row, and a
// drag of files from a window of this process onto the page, as a file manager would start it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "svrun.h"
#include "uidriver.h"

namespace convtest {

inline std::string Text(HWND wnd)
{
    char buf[1024] = "";
    SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof buf, LPARAM(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buf;
}

inline LRESULT Send(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(wnd, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &result);
    return LRESULT(result);
}

inline POINT Centre(HWND wnd)
{
    RECT rc{};
    GetClientRect(wnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

using uid::RemoteListView;

// A real click in the middle of a control (or at a client point).
inline bool ClickControl(HWND control) { return control && uid::Click(control, Centre(control)); }

// A visible dialog ("#32770") of the process whose caption or text holds `part`, waited for.
inline HWND WaitDialogWith(DWORD processId, const std::string& part, DWORD timeoutMs)
{
    HWND found = nullptr;
    uid::WaitUntil(
        [&] {
            for (HWND d : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
                DWORD pid = 0;
                GetWindowThreadProcessId(d, &pid);
                if (pid != processId)
                    continue;
                char caption[256] = "";
                GetWindowTextA(d, caption, sizeof caption);
                if (part.empty() || std::string(caption).find(part) != std::string::npos ||
                    svrun::DialogText(d).find(part) != std::string::npos) {
                    found = d;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// Presses the dialog's button with that text ("&" ignored) with a real click.
inline bool ClickDialogButton(HWND dialog, const std::string& text)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Button") == 0 && uid::StripMnemonic(Text(c)) == text) {
            uid::Activate(dialog);
            return ClickControl(c);
        }
    }
    return false;
}

// Chooses entry `index` of a drop-down list as a user does: a click opens it, Home, Down.., Enter.
inline bool ChooseComboEntry(HWND combo, int index)
{
    if (!ClickControl(combo))
        return false;
    uid::WaitUntil([&] { return Send(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 5000);
    uid::Key(VK_HOME);
    for (int i = 0; i < index; ++i)
        uid::Key(VK_DOWN);
    uid::Key(VK_RETURN);
    return uid::WaitUntil([&] { return Send(combo, CB_GETCURSEL, 0, 0) == index; }, 5000);
}

// An entry's text (asked in Unicode: the other process answers such a list in Unicode).
inline std::string ComboText(HWND combo, int index)
{
    wchar_t wide[256] = L"";
    DWORD_PTR len = 0;
    SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0, SMTO_ABORTIFHUNG, 5000, &len);
    if (len >= 256)
        return {};
    SendMessageTimeoutW(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(wide), SMTO_ABORTIFHUNG, 5000, nullptr);
    char text[512] = "";
    WideCharToMultiByte(1252, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

inline std::vector<std::string> ComboEntries(HWND combo)
{
    std::vector<std::string> texts;
    const int n = int(Send(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        texts.push_back(ComboText(combo, i));
    return texts;
}

// Waits (at most 5 s) until a control has the keyboard focus: keys go where the focus is.
inline bool WaitFocus(HWND control)
{
    const DWORD thread = GetWindowThreadProcessId(control, nullptr);
    return uid::WaitUntil(
        [&] {
            GUITHREADINFO gui{sizeof gui};
            return GetGUIThreadInfo(thread, &gui) && gui.hwndFocus == control;
        },
        5000);
}

// Replaces an edit's text by typing: a click in it, Home, Shift+End, the new text.
inline bool TypeIntoEdit(HWND edit, const std::string& text)
{
    // The keys wait for the click to give the edit the focus, and a selection that a loaded
    // machine lost on the way is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!ClickControl(edit))
            return false;
        WaitFocus(edit);
        uid::Key(VK_HOME);
        uid::Key(VK_END, {VK_SHIFT});
        uid::Type(text);
        if (uid::WaitUntil([&] { return Text(edit) == text; }, 5000))
            return true;
    }
    return false;
}

// What the status picture of a row shows: 'w' waiting (grey), 'c' converted (green),
// 'f' failed (red), '?' none of these.
inline char RowStatus(const RemoteListView& list, int row)
{
    RECT rc = list.ItemRect(row);
    const uid::Image shot = uid::CaptureWindow(list.Window());
    RECT cell{rc.left + 2, rc.top, rc.left + 19, rc.bottom};
    if (shot.Count(uid::MakeRgb(30, 150, 50), 40, &cell) > 6)
        return 'c';
    if (shot.Count(uid::MakeRgb(200, 30, 30), 40, &cell) > 6)
        return 'f';
    if (shot.Count(uid::MakeRgb(110, 110, 110), 30, &cell) > 6)
        return 'w';
    return '?';
}

// A data object with a list of files (CF_HDROP), as a file manager hands it to a drag.
class FileDataObject : public IDataObject {
public:
    virtual ~FileDataObject() = default;
    explicit FileDataObject(const std::vector<std::wstring>& files)
    {
        size_t chars = 1;
        for (const auto& f : files)
            chars += f.size() + 1;
        m_block.assign(sizeof(DROPFILES) + chars * sizeof(wchar_t), 0);
        auto* df = reinterpret_cast<DROPFILES*>(m_block.data());
        df->pFiles = sizeof(DROPFILES);
        df->fWide = TRUE;
        wchar_t* p = reinterpret_cast<wchar_t*>(m_block.data() + sizeof(DROPFILES));
        for (const auto& f : files) {
            memcpy(p, f.c_str(), f.size() * sizeof(wchar_t));
            p += f.size() + 1;
        }
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&m_ref)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG r = InterlockedDecrement(&m_ref);
        if (r == 0)
            delete this;
        return ULONG(r);
    }
    STDMETHODIMP GetData(FORMATETC* fe, STGMEDIUM* medium) override
    {
        if (QueryGetData(fe) != S_OK)
            return DV_E_FORMATETC;
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, m_block.size());
        memcpy(GlobalLock(h), m_block.data(), m_block.size());
        GlobalUnlock(h);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = h;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* fe) override
    {
        return fe && fe->cfFormat == CF_HDROP && (fe->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &fe, out);
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    LONG m_ref = 1;
    std::vector<unsigned char> m_block;
};

class DropSource : public IDropSource {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDropSource) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Drags the files from a small window of this process onto the target point (a window of
// the program) with the real mouse, the way a file manager starts such a drag. Returns the
// drop's effect (DROPEFFECT_NONE when the target refused them all).
inline DWORD DragFilesOnto(const std::vector<std::wstring>& files, HWND target, POINT targetClient)
{
    struct Source {
        std::vector<std::wstring> files;
        DWORD effect = DROPEFFECT_NONE;
        std::atomic<bool> started{false};
        bool done = false;
    } src{files};
    static const char kClass[] = "ConvTestDragSource";
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_LBUTTONDOWN) {
            auto* s = reinterpret_cast<Source*>(GetWindowLongPtrA(w, GWLP_USERDATA));
            auto* data = new FileDataObject(s->files);
            DropSource source;
            s->started = true;
            DWORD effect = DROPEFFECT_NONE;
            DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
            data->Release();
            s->effect = effect;
            s->done = true;
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    HWND wnd = CreateWindowExA(WS_EX_TOPMOST, kClass, "Dateien", WS_POPUP | WS_VISIBLE | WS_BORDER, 20, 20, 80, 60,
                               nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(wnd, GWLP_USERDATA, LONG_PTR(&src));
    uid::Activate(wnd);
    uid::PumpFor(100);
    POINT to = targetClient;
    ClientToScreen(target, &to);
    // The hand moves on another thread: this one runs the drag's loop once the button is down.
    std::thread hand([&] {
        uid::MoveTo(POINT{60, 50}, 2);
        uid::ButtonDown();
        // The drag runs once the source window took the press; then the hand moves over.
        for (int i = 0; i < 1000 && !src.started; ++i)
            Sleep(10);
        Sleep(50);
        uid::MoveTo(POINT{120, 120}, 4);
        uid::MoveTo(to, 12);
        Sleep(200);   // a hand rests a moment over the target before it lets go
        uid::MoveTo(POINT{to.x + 2, to.y + 2}, 2);
        Sleep(200);
        uid::ButtonUp();
    });
    uid::WaitUntil([&] { return src.done; }, 30000);
    hand.join();
    DestroyWindow(wnd);
    return src.effect;
}

}  // namespace convtest
