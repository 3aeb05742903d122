// The receiving program of the drag tests: a window "Ablage" with the framework's file drop
// target. For each drop it appends to the report file (first argument):
//   msg <message> <wParam is the target> <lParam is the window>
//   effect <last drop effect>
//   formats <registered names or numbers of the formats offered at drag enter>
//   raw <offset> <wide flag> <double zero at the end> <names parsed by hand, '|'-joined>
//   files <collected names, '|'-joined>
//   extra <hex of the extra data>
//   end
// and quits on WM_CLOSE.
#include <afxwin.h>

#include <cstdio>
#include <string>

#include "KWFFileDropTarget.h"

namespace {

std::string g_report;
std::string g_formats;
std::string g_raw;

void Append(const std::string& text)
{
    FILE* f = std::fopen(g_report.c_str(), "ab");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Records what the data offers, then does what the framework's target does.
class CPeerTarget : public CKWFFileDropTarget {
public:
    using CKWFFileDropTarget::CKWFFileDropTarget;
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pData, DWORD keys, CPoint pt) override {
        g_formats.clear();
        pData->BeginEnumFormats();
        FORMATETC f;
        while (pData->GetNextFormat(&f)) {
            char name[128] = {};
            if (!::GetClipboardFormatNameA(f.cfFormat, name, sizeof name))
                std::snprintf(name, sizeof name, "%u", f.cfFormat);
            g_formats += std::string(g_formats.empty() ? "" : "|") + name;
        }
        return CKWFFileDropTarget::OnDragEnter(pWnd, pData, keys, pt);
    }
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pData, DROPEFFECT effect, CPoint pt) override {
        // The raw file list block, read by hand.
        g_raw = "raw none";
        if (HGLOBAL h = pData->GetGlobalData(CF_HDROP)) {
            const unsigned char* p = static_cast<const unsigned char*>(::GlobalLock(h));
            size_t n = ::GlobalSize(h);
            if (p && n >= 22) {
                DWORD offset = *reinterpret_cast<const DWORD*>(p);
                DWORD wide = *reinterpret_cast<const DWORD*>(p + 16);
                bool doubleZero = false;
                std::string names;
                size_t pos = offset;
                while (pos < n && p[pos]) {
                    std::string s;
                    while (pos < n && p[pos])
                        s += char(p[pos++]);
                    ++pos;
                    names += (names.empty() ? "" : "|") + s;
                }
                doubleZero = pos < n && p[pos] == 0 && pos + 1 == n;
                g_raw = "raw " + std::to_string(offset) + " " + std::to_string(wide) + " " +
                        (doubleZero ? "1" : "0") + " " + names;
            }
            if (p)
                ::GlobalUnlock(h);
            ::GlobalFree(h);
        }
        return CKWFFileDropTarget::OnDrop(pWnd, pData, effect, pt);
    }
};

class CPeerWnd : public CWnd {
public:
    CPeerTarget* m_pTarget = nullptr;
    afx_msg LRESULT OnFilesDropped(WPARAM wParam, LPARAM lParam) {
        std::string s = "msg " + std::to_string(WM_FILES_DROPPED) + " " +
                        ((CKWFFileDropTarget*)wParam == m_pTarget ? "1" : "0") + " " +
                        ((HWND)lParam == m_hWnd ? "1" : "0") + "\n";
        s += "effect " + std::to_string(m_pTarget->m_dwLastDropEffect) + "\n";
        s += "formats " + g_formats + "\n";
        s += g_raw + "\n";
        std::string files;
        for (INT_PTR i = 0; i < m_pTarget->m_files.GetSize(); i++)
            files += (i ? "|" : "") + m_pTarget->m_files[i].str();
        s += "files " + files + "\n";
        std::string hex;
        for (DWORD i = 0; i < m_pTarget->m_nExtraDataLength; i++) {
            char b[4];
            std::snprintf(b, sizeof b, "%02x", m_pTarget->m_pExtraData[i]);
            hex += b;
        }
        s += "extra " + hex + "\nend\n";
        Append(s);
        return 0;
    }
    afx_msg void OnPaint() {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        ::FillRect(dc, &rc, (HBRUSH)(COLOR_WINDOW + 1));
        ::DrawTextA(dc, "Dateien hier ablegen", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::EndPaint(m_hWnd, &ps);
    }
    afx_msg void OnDestroy() { ::PostQuitMessage(0); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPeerWnd, CWnd)
    ON_MESSAGE(WM_FILES_DROPPED, OnFilesDropped)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    g_report = argv[1];
    if (!AfxOleInit())
        return 3;
    CPeerWnd wnd;
    if (!wnd.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), "Ablage",
                      WS_POPUP | WS_CAPTION | WS_VISIBLE, 700, 100, 320, 260, nullptr, nullptr))
        return 4;
    CPeerTarget target(&wnd, &wnd, WM_FILES_DROPPED);
    wnd.m_pTarget = &target;
    MSG msg;
    while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    target.Revoke();
    return 0;
}
