// Drawing of the page (screen and plain printing) and the print and page-setup commands.
#include "WebView.h"

#include <commdlg.h>

namespace webview {
namespace {

// Starts from the font Windows uses in message boxes, or Tahoma when that query fails, and changes
// just its height and weight. The caller owns the returned font and deletes it.
HFONT MakeFont(bool bold, int heightPx)
{
    NONCLIENTMETRICSA ncm = {};
    ncm.cbSize = sizeof(ncm);
    LOGFONTA lf = {};
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
        lf = ncm.lfMessageFont;
    else
        lstrcpynA(lf.lfFaceName, "Tahoma", LF_FACESIZE);
    // A negative height asks GDI for the character height without the internal leading. Zero keeps
    // the size that came with the system font.
    if (heightPx)
        lf.lfHeight = -heightPx;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return ::CreateFontIndirectA(&lf);
}

const char kPageSetupKey[] = "Software\\Microsoft\\Internet Explorer\\PageSetup";
const char* const kPageSetupValues[] = {"footer", "header", "margin_bottom", "margin_left", "margin_right",
                                        "margin_top", "orientation", "paper_size", "paper_source", "printer"};

}  // namespace

// Lays the words out left to right with wrapping; links underlined in blue.
void CWebView::DrawPage(HDC dc, const RECT& area, bool collectLinks)
{
    int height = area.bottom - area.top;
    // The screen keeps the system font size. On paper 11 points are scaled to the device: at 600
    // dpi MulDiv(11, 600, 72) gives 92 pixels.
    int px = collectLinks ? 0 : ::MulDiv(11, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT normal = MakeFont(false, px), bold = MakeFont(true, px);
    HFONT old = (HFONT)::SelectObject(dc, normal);
    TEXTMETRICA tm;
    ::GetTextMetricsA(dc, &tm);
    int lineH = tm.tmHeight + tm.tmExternalLeading;
    SIZE space;
    ::GetTextExtentPoint32A(dc, " ", 1, &space);
    // On paper the margin is half an inch, so 300 pixels at 600 dpi.
    int margin = collectLinks ? 8 : ::GetDeviceCaps(dc, LOGPIXELSX) / 2;
    int x = area.left + margin, y = area.top + margin;
    bool lineStart = true;
    ::SetBkMode(dc, TRANSPARENT);
    // The rectangles depend on the current wrapping, so each screen drawing rebuilds them. A print
    // run leaves the screen's links as they are.
    if (collectLinks)
        m_links.clear();
    for (const TextRun& r : m_runs) {
        if (r.kind != TextRun::Text) {
            // With a line height of 16, a paragraph break after text moves down 24 pixels, and one
            // at the start of a line moves nothing, so repeated paragraph breaks collapse. A line
            // break moves down 16 every time and can leave blank lines.
            if (!lineStart || r.kind == TextRun::LineBreak)
                y += lineH;
            if (r.kind == TextRun::ParagraphBreak && !lineStart)
                y += lineH / 2;
            x = area.left + margin;
            lineStart = true;
            continue;
        }
        ::SelectObject(dc, r.bold ? bold : normal);
        SIZE sz;
        ::GetTextExtentPoint32A(dc, r.text.c_str(), (int)r.text.size(), &sz);
        // With a right limit of 392, x at 350, a space of 4 and a word of 40, the sum 394 wraps. A
        // word wider than the line is not split: at the start of a line it is drawn past the
        // margin.
        if (!lineStart && x + space.cx + sz.cx > area.right - margin) {
            x = area.left + margin;
            y += lineH;
            lineStart = true;
        }
        if (!lineStart)
            x += space.cx;
        if (y > area.top + height)
            break;
        ::SetTextColor(dc, r.href.empty() ? RGB(0, 0, 0) : RGB(0, 0, 204));
        ::TextOutA(dc, x, y, r.text.c_str(), (int)r.text.size());
        if (!r.href.empty()) {
            HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 204));
            HPEN oldPen = (HPEN)::SelectObject(dc, pen);
            ::MoveToEx(dc, x, y + tm.tmAscent + 1, nullptr);
            ::LineTo(dc, x + sz.cx, y + tm.tmAscent + 1);
            ::SelectObject(dc, oldPen);
            ::DeleteObject(pen);
            // Each word of a link gets its own rectangle, so the gap between two words does not
            // react to a click.
            if (collectLinks)
                m_links.push_back({{x, y, x + sz.cx, y + lineH}, r.href});
        }
        x += sz.cx;
        lineStart = false;
    }
    ::SelectObject(dc, old);
    ::DeleteObject(normal);
    ::DeleteObject(bold);
}

void CWebView::Paint(HDC dc)
{
    RECT rc;
    ::GetClientRect(m_hDoc, &rc);
    HDC mem = ::CreateCompatibleDC(dc);
    // Made from the window's DC, because a new memory DC holds a monochrome bitmap and would give
    // a bitmap without colour.
    HBITMAP bmp = ::CreateCompatibleBitmap(dc, rc.right, rc.bottom);
    HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
    ::FillRect(mem, &rc, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    // The memory bitmap has the same origin as the document window, so the link rectangles
    // collected here can be compared directly with mouse positions.
    DrawPage(mem, rc, true);
    ::BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, oldBmp);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}

// Print and page setup read the browser's page setup of the current user. With the test
// log the values and the command are logged and nothing is shown or printed.
HRESULT CWebView::PrintPage(bool setupOnly, OLECMDEXECOPT opt)
{
    HKEY key = nullptr;
    std::string values;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kPageSetupKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (const char* name : kPageSetupValues) {
            char buf[260] = {};
            // One byte is held back so that the zeroed buffer still ends the string when the
            // registry data has no terminator. A value that does not fit fails the query and is
            // left out.
            DWORD type = 0, size = sizeof(buf) - 1;
            if (::RegQueryValueExA(key, name, nullptr, &type, (BYTE*)buf, &size) == ERROR_SUCCESS && type == REG_SZ)
                values += std::string(values.empty() ? "" : " ") + name + "=" + buf;
        }
        ::RegCloseKey(key);
    }
    if (Logging()) {
        Log("%s %s", setupOnly ? "pagesetup" : "print", values.c_str());
        return S_OK;
    }
    // The top-level window owns the dialogs, so the whole host window is disabled while one is
    // open, not just the control.
    HWND owner = m_hWnd ? ::GetAncestor(m_hWnd, GA_ROOT) : nullptr;
    if (setupOnly) {
        PAGESETUPDLGA psd = {};
        psd.lStructSize = sizeof(psd);
        psd.hwndOwner = owner;
        if (!::PageSetupDlgA(&psd))
            return S_FALSE;
        if (psd.hDevMode)
            ::GlobalFree(psd.hDevMode);
        if (psd.hDevNames)
            ::GlobalFree(psd.hDevNames);
        return S_OK;
    }
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    // Takes the default printer without showing a dialog. This needs both device handles to be
    // null, which the zeroed structure ensures.
    if (opt == OLECMDEXECOPT_DONTPROMPTUSER)
        pd.Flags |= PD_RETURNDEFAULT;
    if (!::PrintDlgA(&pd) || !pd.hDC)
        return S_FALSE;
    DOCINFOA di = {};
    di.cbSize = sizeof(di);
    // The title stays in a local variable because lpszDocName may point into it until StartDoc has
    // run.
    std::string title = m_doc ? HtmlTitle(m_doc->m_html) : std::string();
    di.lpszDocName = title.empty() ? "Seite" : title.c_str();
    HRESULT hr = E_FAIL;
    if (::StartDocA(pd.hDC, &di) > 0) {
        ::StartPage(pd.hDC);
        // The printable area in device pixels, measured from its own upper left corner.
        RECT area = {0, 0, ::GetDeviceCaps(pd.hDC, HORZRES), ::GetDeviceCaps(pd.hDC, VERTRES)};
        DrawPage(pd.hDC, area, false);
        ::EndPage(pd.hDC);
        ::EndDoc(pd.hDC);
        hr = S_OK;
    }
    ::DeleteDC(pd.hDC);
    if (pd.hDevMode)
        ::GlobalFree(pd.hDevMode);
    if (pd.hDevNames)
        ::GlobalFree(pd.hDevNames);
    return hr;
}

}  // namespace webview
