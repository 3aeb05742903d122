// Printing: the print dialog, the print information and the view's print loop.
#include "afxwin.h"

#include <algorithm>
#include <cstring>

// Runs a print job from the dialog to the last page. CView::OnFilePrint builds a CPrintInfo,
// OnPreparePrinting gives it a printer DC and a page range, and the loop then calls OnPrepareDC
// and OnPrint for the pages, between OnBeginPrinting and OnEndPrinting. CPrintInfo owns its
// CPrintDialog, and that dialog owns the printer DC, so the CDC used for drawing only borrows it.
// DoPreparePrinting also serves previews, which take the default printer where they can.
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

// ---- CPrintDialog ---------------------------------------------------------------------------------
CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
{
    std::memset(&m_pd, 0, sizeof m_pd);
    m_pd.lStructSize = sizeof m_pd;
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
    m_pd.nCopies = 1;
    m_pParentWnd = pParentWnd;
}

CPrintDialog::~CPrintDialog()
{
    // The printer DC the dialog made is the dialog's; the device handles are the caller's.
    if (m_pd.hDC)
        ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal()
{
    HWND hWndTop = nullptr;
    m_pd.hwndOwner = CWnd::GetSafeOwner_(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, &hWndTop);
    // PrintDlgA stores a new DC in the same field, so one left from an earlier run is deleted
    // first.
    if (m_pd.hDC) {
        ::DeleteDC(m_pd.hDC);
        m_pd.hDC = nullptr;
    }
    CWinApp* pApp = AfxGetApp();
    if (pApp)
        pApp->EnableModeless(FALSE);
    BOOL bOK = ::PrintDlgA(&m_pd);
    if (pApp)
        pApp->EnableModeless(TRUE);
    if (hWndTop)
        ::EnableWindow(hWndTop, TRUE);
    return bOK ? IDOK : IDCANCEL;
}

// Asks for the default printer without showing a dialog; PD_RETURNDEFAULT requires both device
// handles to be null. The earlier flags and owner are put back afterwards. No DC is requested
// here, so CreatePrinterDC has to follow if one is needed.
BOOL CPrintDialog::GetDefaults()
{
    DWORD flags = m_pd.Flags;
    HWND owner = m_pd.hwndOwner;
    m_pd.Flags = (flags & ~PD_RETURNDC) | PD_RETURNDEFAULT;
    m_pd.hDevMode = nullptr;
    m_pd.hDevNames = nullptr;
    m_pd.hwndOwner = nullptr;
    BOOL bResult = ::PrintDlgA(&m_pd);
    m_pd.Flags = flags;
    m_pd.hwndOwner = owner;
    return bResult;
}

namespace {
CString DevNamesPart(HGLOBAL hDevNames, int which)
{
    CString s;
    if (!hDevNames)
        return s;
    SIZE_T size = ::GlobalSize(hDevNames);
    const BYTE* p = static_cast<const BYTE*>(::GlobalLock(hDevNames));
    if (!p)
        return s;
    if (size >= sizeof(DEVNAMES)) {
        const DEVNAMES* dn = reinterpret_cast<const DEVNAMES*>(p);
        WORD offset = which == 0 ? dn->wDriverOffset : which == 1 ? dn->wDeviceOffset : dn->wOutputOffset;
        if (offset < size) {
            const char* text = reinterpret_cast<const char*>(p + offset);
            size_t n = ::strnlen(text, size - offset);
            // A length equal to the space left means no terminator was found: with a block of 40
            // bytes and an offset of 30, a count of 10 gives an empty string.
            if (n < size - offset)
                s = CString(text, int(n));
        }
    }
    ::GlobalUnlock(hDevNames);
    return s;
}
}  // namespace

CString CPrintDialog::GetDriverName() const { return DevNamesPart(m_pd.hDevNames, 0); }
CString CPrintDialog::GetDeviceName() const { return DevNamesPart(m_pd.hDevNames, 1); }
CString CPrintDialog::GetPortName() const { return DevNamesPart(m_pd.hDevNames, 2); }

// Returns the block locked: a caller that gets a non-null pointer must unlock m_pd.hDevMode when
// done.
LPDEVMODEA CPrintDialog::GetDevMode() const
{
    return m_pd.hDevMode ? static_cast<LPDEVMODEA>(::GlobalLock(m_pd.hDevMode)) : nullptr;
}

int CPrintDialog::GetCopies() const
{
    // With PD_USEDEVMODECOPIES the count comes from the device mode, or is 1 if there is none;
    // m_pd.nCopies isn't read in that case.
    if (m_pd.Flags & PD_USEDEVMODECOPIES) {
        int n = 1;
        if (LPDEVMODEA dm = GetDevMode()) {
            n = dm->dmCopies;
            ::GlobalUnlock(m_pd.hDevMode);
        }
        return n;
    }
    return m_pd.nCopies;
}

HDC CPrintDialog::CreatePrinterDC()
{
    if (!m_pd.hDevNames)
        return nullptr;
    CString driver = GetDriverName(), device = GetDeviceName();
    LPDEVMODEA dm = GetDevMode();
    HDC hDC = ::CreateDCA(driver.IsEmpty() ? nullptr : driver.GetString(), device, nullptr, dm);
    if (dm)
        ::GlobalUnlock(m_pd.hDevMode);
    // The old DC goes even if the new one could not be made, so after a failed CreateDCA m_pd.hDC
    // is null. The returned DC stays the dialog's and must not be deleted by the caller.
    if (m_pd.hDC)
        ::DeleteDC(m_pd.hDC);
    m_pd.hDC = hDC;
    return hDC;
}

// ---- CPrintInfo -------------------------------------------------------------------------------------
CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION | PD_HIDEPRINTTOFILE)),
      m_bDocObject(FALSE), m_dwFlags(0), m_nOffsetPage(0), m_bDirect(FALSE), m_bPreview(FALSE),
      m_bContinuePrinting(TRUE), m_nCurPage(1), m_nNumPreviewPages(1), m_lpUserData(nullptr), m_nJobNumber(0)
{
    SetMinPage(1);
    SetMaxPage(0xFFFF);
    m_pPD->m_pd.nFromPage = 1;
    m_pPD->m_pd.nToPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo() { delete m_pPD; }

// ---- the view's print loop ------------------------------------------------------------------------------
BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return FALSE;
    CPrintDialog* pPD = pInfo->m_pPD;
    // The dialog starts with all pages.
    pPD->m_pd.nFromPage = (WORD)pInfo->GetMinPage();
    pPD->m_pd.nToPage = (WORD)pInfo->GetMaxPage();
    if (pInfo->m_bPreview || pInfo->m_bDirect) {
        // A DC set beforehand, as OnFilePrint does for a printer named by the shell, is kept, and
        // neither defaults nor dialog are used.
        if (!pPD->m_pd.hDC) {
            // The default printer, without a dialog; with none the dialog says so.
            if (!pApp->GetPrinterDeviceDefaults(&pPD->m_pd)) {
                if (pApp->DoPrintDialog(pPD) != IDOK)
                    return FALSE;
            }
            if (!pPD->m_pd.hDC && !pPD->CreatePrinterDC())
                return FALSE;
        }
    } else {
        if (pPD->m_pd.nMaxPage == 0xFFFF)
            pPD->m_pd.Flags |= PD_NOPAGENUMS;
        else
            pPD->m_pd.Flags &= ~PD_NOPAGENUMS;
        if (pApp->DoPrintDialog(pPD) != IDOK)
            return FALSE;
    }
    // Success promises the caller a printer DC, so a confirmed dialog that made none counts as
    // failure.
    if (!pPD->m_pd.hDC)
        return FALSE;
    // Pages not asked for by number: all of them.
    if (!(pPD->m_pd.Flags & PD_PAGENUMS)) {
        pPD->m_pd.nFromPage = (WORD)pInfo->GetMinPage();
        pPD->m_pd.nToPage = (WORD)pInfo->GetMaxPage();
    }
    pInfo->m_nNumPreviewPages = pApp->m_nNumPreviewPages;
    pInfo->m_strPageDesc = AfxLoadStandardString(AFX_IDS_PREVIEWPAGEDESC);
    return TRUE;
}

void CView::OnFilePrint()
{
    CPrintInfo printInfo;
    const MSG* pMsg = GetCurrentMessage();
    if (pMsg && pMsg->message == WM_COMMAND && LOWORD(pMsg->wParam) == ID_FILE_PRINT_DIRECT)
        printInfo.m_bDirect = TRUE;
    // "Print to" from the shell names the printer.
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pCmdInfo) {
        printInfo.m_bDirect = TRUE;
        if (pApp->m_pCmdInfo->m_nShellCommand == CCommandLineInfo::FilePrintTo) {
            printInfo.m_pPD->m_pd.hDC =
                ::CreateDCA(pApp->m_pCmdInfo->m_strDriverName.IsEmpty() ? nullptr : pApp->m_pCmdInfo->m_strDriverName.GetString(),
                            pApp->m_pCmdInfo->m_strPrinterName, nullptr, nullptr);
            if (!printInfo.m_pPD->m_pd.hDC) {
                AfxMessageBox(AfxLoadStandardString(AFX_IDP_FAILED_TO_START_PRINT), MB_ICONEXCLAMATION,
                              AFX_IDP_FAILED_TO_START_PRINT);
                return;
            }
        }
    }
    if (!OnPreparePrinting(&printInfo))
        return;
    HDC hDC = printInfo.m_pPD->m_pd.hDC;
    if (!hDC)
        return;

    CString docTitle;
    if (CDocument* pDoc = GetDocument())
        docTitle = pDoc->GetTitle();
    if (docTitle.GetLength() > 31)
        docTitle = docTitle.Left(31);
    DOCINFOA docInfo{};
    docInfo.cbSize = sizeof docInfo;
    docInfo.lpszDocName = docTitle;

    CDC dcPrint;
    dcPrint.Attach(hDC);
    dcPrint.m_bPrinting = TRUE;
    OnBeginPrinting(&dcPrint, &printInfo);

    BOOL bError = FALSE;
    CWnd* pMain = AfxGetMainWnd();
    // Only a main window that was enabled is disabled and later enabled again, so one disabled for
    // another reason stays that way.
    BOOL bMainEnabled = pMain && pMain->m_hWnd && pMain->IsWindowEnabled();
    if (bMainEnabled)
        pMain->EnableWindow(FALSE);
    if (dcPrint.StartDoc(&docInfo) <= 0) {
        bError = TRUE;
        AfxMessageBox(AfxLoadStandardString(AFX_IDP_FAILED_TO_START_PRINT), MB_ICONEXCLAMATION,
                      AFX_IDP_FAILED_TO_START_PRINT);
    } else {
        UINT nStart = printInfo.GetFromPage(), nEnd = printInfo.GetToPage();
        UINT nMin = printInfo.GetMinPage(), nMax = printInfo.GetMaxPage();
        nStart = std::max(nMin, std::min(nStart, nMax));
        nEnd = std::max(nMin, std::min(nEnd, nMax));
        // A reversed range prints backwards: 5 to 3 gives step -1 and end value 2, so pages 5, 4
        // and 3 are printed, while 3 to 5 ends at 6. The end lies one step past the last page
        // because the loop tests for inequality. UINT(-1) wraps, which turns the addition into a
        // subtraction.
        int nStep = nEnd >= nStart ? 1 : -1;
        nEnd += UINT(nStep);
        for (printInfo.m_nCurPage = nStart; printInfo.m_nCurPage != nEnd; printInfo.m_nCurPage += UINT(nStep)) {
            // Called before StartPage so that a view can clear m_bContinuePrinting and end the job
            // without a blank page. That isn't an error, so the document is finished by EndDoc
            // rather than aborted.
            OnPrepareDC(&dcPrint, &printInfo);
            if (!printInfo.m_bContinuePrinting)
                break;
            if (dcPrint.StartPage() <= 0) {
                bError = TRUE;
                break;
            }
            // StartPage resets the device context: prepare it again for the page.
            OnPrepareDC(&dcPrint, &printInfo);
            // The whole page in pixels, then in logical units; this needs the mapping that
            // OnPrepareDC has just set.
            printInfo.m_rectDraw.SetRect(0, 0, dcPrint.GetDeviceCaps(HORZRES), dcPrint.GetDeviceCaps(VERTRES));
            dcPrint.DPtoLP(&printInfo.m_rectDraw);
            OnPrint(&dcPrint, &printInfo);
            if (dcPrint.EndPage() <= 0) {
                bError = TRUE;
                break;
            }
        }
        if (bError)
            dcPrint.AbortDoc();
        else
            dcPrint.EndDoc();
    }
    if (bMainEnabled)
        pMain->EnableWindow(TRUE);
    // Runs even after a failed start or an aborted job, so whatever the view set up in
    // OnBeginPrinting can be released.
    OnEndPrinting(&dcPrint, &printInfo);
    dcPrint.Detach();  // the print information's dialog deletes it
}
