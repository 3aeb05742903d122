// CDialog (modal and modeless from templates), dialog data exchange and validation,
// AfxMessageBox.
#include "afxwin.h"

#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <limits>
#include <vector>

#include "wndstate.h"

// Runs dialogs and message boxes on Win32 and moves data between controls and variables. DoModal
// creates its window like a modeless dialog through CreateDlgIndirect, disables the owner's
// top-level window and runs RunModalLoop until EndDialog stops it. AfxDlgProc turns WM_INITDIALOG
// into OnInitDialog, which fills the controls by UpdateData(FALSE); OnOK reads them back by
// UpdateData(TRUE) and closes only on success. UpdateData hands a CDataExchange to DoDataExchange,
// and the DDX and DDV calls made there share its direction and last control. A bad entry shows a
// prompt and throws CUserException, which UpdateData catches and reports as FALSE.
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CUserException, CException)

[[noreturn]] void AFXAPI AfxThrowUserException() { throw new CUserException; }

// ---- message boxes ---------------------------------------------------------------------------
static AFX_MSGBOX_HOOK g_pfnMsgBoxHook = nullptr;

// One hook serves the whole process and replaces the box completely. The previous one is returned
// so that the caller can put it back; nullptr restores the system box.
AFX_MSGBOX_HOOK AFXAPI AfxSetMessageBoxHook(AFX_MSGBOX_HOOK pfn)
{
    AFX_MSGBOX_HOOK old = g_pfnMsgBoxHook;
    g_pfnMsgBoxHook = pfn;
    return old;
}

static int AfxDefaultMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (g_pfnMsgBoxHook)
        return g_pfnMsgBoxHook(lpszText, nType, nIDHelp);
    HWND hWndOwner = ::GetActiveWindow();
    if (CWnd* pMain = AfxGetMainWnd())
        if (!hWndOwner)
            hWndOwner = pMain->m_hWnd;
    LPCSTR title = AfxGetAppName() ? AfxGetAppName() : "";
    return ::MessageBox(hWndOwner, lpszText, title, nType);
}

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt)
{
    // While the box is up, the help context is the prompt's (the frame answers
    // WM_HELPPROMPTADDR with the address of m_dwPromptContext) and modeless windows rest.
    DWORD dwOldContext = m_dwPromptContext;
    // With 0 or -1 there is no prompt to explain, so the context of an enclosing box stays in
    // force. Prompt 5, for example, would give 0x30005.
    if (nIDPrompt != 0 && nIDPrompt != (UINT)-1)
        m_dwPromptContext = 0x30000 + nIDPrompt;  // HID_BASE_PROMPT
    // The two EnableModeless calls form a pair around the box; a return added between them would
    // leave the modeless windows disabled.
    EnableModeless(FALSE);
    int nResult = AfxDefaultMessageBox(lpszPrompt, nType, nIDPrompt);
    EnableModeless(TRUE);
    m_dwPromptContext = dwOldContext;
    return nResult;
}

int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (CWinApp* pApp = AfxGetApp())
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    return AfxDefaultMessageBox(lpszText, nType, nIDHelp);
}

// Built-in texts for IDs that have no string resource. AfxPrompt fills %1 and %2 through
// AfxFormatStrings. An unknown ID gives nullptr, which both callers here turn into an empty text.
LPCSTR AFXAPI AfxGetPromptText(UINT nIDPrompt)
{
    switch (nIDPrompt) {
    case AFX_IDP_PARSE_INT: return "Bitte geben Sie eine ganze Zahl ein.";
    case AFX_IDP_PARSE_REAL: return "Bitte geben Sie eine Zahl ein.";
    case AFX_IDP_PARSE_INT_RANGE: return "Bitte geben Sie eine ganze Zahl zwischen %1 und %2 ein.";
    case AFX_IDP_PARSE_REAL_RANGE: return "Bitte geben Sie eine Zahl zwischen %1 und %2 ein.";
    case AFX_IDP_PARSE_STRING_SIZE: return "Bitte geben Sie nicht mehr als %1 Zeichen ein.";
    case AFX_IDP_PARSE_RADIO_BUTTON: return "Bitte wählen Sie eine Schaltfläche aus.";
    case AFX_IDP_PARSE_BYTE: return "Bitte geben Sie eine ganze Zahl zwischen 0 und 255 ein.";
    case AFX_IDP_PARSE_UINT: return "Bitte geben Sie eine positive ganze Zahl ein.";
    case AFX_IDP_INTERNAL_FAILURE: return "Interner Anwendungsfehler.";
    case AFX_IDP_COMMAND_FAILURE: return "Der Befehl konnte nicht ausgeführt werden.";
    default: return nullptr;
    }
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    // A string resource wins over the built-in text, so an application can reword or translate a
    // prompt by defining the same ID.
    if (!text.LoadString(nIDPrompt)) {
        LPCSTR builtin = AfxGetPromptText(nIDPrompt);
        text = builtin ? builtin : "";
    }
    if (nIDHelp == (UINT)-1)
        nIDHelp = nIDPrompt;
    return AfxMessageBox(text, nType, nIDHelp);
}

// Shows a prompt with up to two inserted values: the integer range text with "1" and "10" reads
// "zwischen 1 und 10". It only informs the user; the caller still has to call Fail to stop the
// exchange.
static void AfxPrompt(UINT nIDPrompt, LPCSTR a1 = nullptr, LPCSTR a2 = nullptr)
{
    CString text;
    if (!text.LoadString(nIDPrompt)) {
        LPCSTR builtin = AfxGetPromptText(nIDPrompt);
        text = builtin ? builtin : "";
    }
    LPCSTR args[2] = {a1 ? a1 : "", a2 ? a2 : ""};
    CString out;
    AfxFormatStrings(out, text, args, 2);
    AfxMessageBox(out, MB_ICONEXCLAMATION, nIDPrompt);
}

// ---- CDataExchange ------------------------------------------------------------------------------
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl(0), m_bEditLastControl(FALSE)
{
}

// Finds the control and remembers it as the last one handled. Fail puts the focus there and
// DDV_MaxChars sends its limit there, so a DDV call has to follow directly after the DDX call of
// its control.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (!hWndCtrl) {
        // A missing control is a programming error of the dialog.
        throw new CNotSupportedException;
    }
    m_idLastControl = (UINT)nIDC;
    // Clearing the flag keeps the edit state of an earlier control from sticking to a button or
    // list. PrepareEditCtrl therefore sets it after this call, not before.
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWnd = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hWnd;
}

// Does not return: the exception skips the rest of DoDataExchange, so variables later in the
// sequence are not touched. The prompt must be shown before the call, because UpdateData takes a
// CUserException as already reported and stays silent.
void CDataExchange::Fail()
{
    if (m_idLastControl != 0) {
        HWND hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, (int)m_idLastControl);
        if (hWndLastControl) {
            ::SetFocus(hWndLastControl);
            // Only an edit control gets its text selected, from 0 to -1 meaning all of it, so that
            // typing replaces the refused entry.
            if (m_bEditLastControl)
                ::SendMessage(hWndLastControl, EM_SETSEL, 0, -1);
        }
    }
    AfxThrowUserException();
}

// Nothing is rolled back on failure. Variables exchanged before the bad entry keep their new
// values, so after FALSE the data may be a mixture of old and new.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // The earlier lockout window is put back afterwards, so an exchange started inside another one
    // does not end the outer one's lockout.
    HWND hWndOldLockout = AfxSetLockoutNotifyWindow(m_hWnd);
    BOOL bOK = FALSE;
    try {
        DoDataExchange(&dx);
        bOK = TRUE;
    } catch (CException* e) {
        // Other exceptions, such as the one PrepareCtrl throws for a missing control, have shown
        // nothing yet and get the general failure message.
        if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
            AfxMessageBox(AFX_IDP_INTERNAL_FAILURE, MB_ICONEXCLAMATION);
        e->Delete();
    }
    AfxSetLockoutNotifyWindow(hWndOldLockout);
    return bOK;
}

// ---- DDX -------------------------------------------------------------------------------------------
static CString GetCtrlText(HWND hWnd)
{
    CString s;
    int n = ::GetWindowTextLength(hWnd);
    LPSTR p = s.GetBuffer(n + 1);
    ::GetWindowText(hWnd, p, n + 1);
    s.ReleaseBuffer();
    return s;
}

static void SetCtrlText(HWND hWnd, LPCSTR text)
{
    // Only when it changes, so no needless change notifications or caret moves.
    if (GetCtrlText(hWnd).Compare(text) != 0)
        ::SetWindowText(hWnd, text);
}

// Accepts a whole decimal number with blanks around it and leaves out untouched on failure.
// "12abc" is refused because end stops at the 'a'; for "abc" end stays at the start, with the same
// effect.
template <class T>
static bool ParseSigned(const CString& text, T& out)
{
    CString t(text);
    t.Trim();
    if (t.IsEmpty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t, &end, 10);
    if (errno || *end)
        return false;
    // strtoll works in 64 bits, so a narrower type needs its own check. 40000 parses without error
    // but exceeds the 32767 of a short, and the cast alone would turn it into -25536.
    if (v < (long long)std::numeric_limits<T>::min() || v > (long long)std::numeric_limits<T>::max())
        return false;
    out = (T)v;
    return true;
}

template <class T>
static bool ParseUnsigned(const CString& text, T& out)
{
    CString t(text);
    t.Trim();
    // strtoull accepts a leading minus and negates in unsigned arithmetic, so "-1" would come out
    // as the largest value instead of an error.
    if (t.IsEmpty() || t[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(t, &end, 10);
    if (errno || *end)
        return false;
    if (v > (unsigned long long)std::numeric_limits<T>::max())
        return false;
    out = (T)v;
    return true;
}

// Shared body of the signed DDX_Text overloads. The variable is written only once the text has
// passed, so after a prompt and Fail it still holds its old value.
template <class T>
static void DDX_Signed(CDataExchange* pDX, int nIDC, T& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        if (!ParseSigned(GetCtrlText(hWnd), value)) {
            AfxPrompt(AFX_IDP_PARSE_INT);
            pDX->Fail();
        }
    } else {
        // Room for any 64-bit number, which takes at most 20 characters with its sign, plus the
        // null.
        char buf[32];
        wsprintfA(buf, "%I64d", (long long)value);
        SetCtrlText(hWnd, buf);
    }
}

template <class T>
static void DDX_Unsigned(CDataExchange* pDX, int nIDC, T& value, UINT nIDPrompt)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        if (!ParseUnsigned(GetCtrlText(hWnd), value)) {
            AfxPrompt(nIDPrompt);
            pDX->Fail();
        }
    } else {
        char buf[32];
        wsprintfA(buf, "%I64u", (unsigned long long)value);
        SetCtrlText(hWnd, buf);
    }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) { DDX_Signed(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) { DDX_Signed(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) { DDX_Signed(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value) { DDX_Signed(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { DDX_Unsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) { DDX_Unsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value) { DDX_Unsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { DDX_Unsigned(pDX, nIDC, value, AFX_IDP_PARSE_BYTE); }

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = GetCtrlText(hWnd);
    else
        SetCtrlText(hWnd, value);
}

// nDigits matters for display only. The float overload passes FLT_DIG, so 0.1f appears as "0,1"
// and not with the extra digits it gains when widened to double.
static void DDX_Real(CDataExchange* pDX, int nIDC, double& value, int nDigits)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString t = GetCtrlText(hWnd);
        t.Trim();
        // Both the German decimal comma and the point are accepted.
        t.Replace(',', '.');
        char* end = nullptr;
        errno = 0;
        // An empty field skips strtod and is refused by the next test, so clearing a field does
        // not count as 0. "1,5" arrives here as "1.5" and passes; "1.234,5" arrives as "1.234.5"
        // and fails at the second point.
        double v = t.IsEmpty() ? 0 : std::strtod(t, &end);
        if (t.IsEmpty() || errno || (end && *end)) {
            AfxPrompt(AFX_IDP_PARSE_REAL);
            pDX->Fail();
        }
        value = v;
    } else {
        CString s;
        s.Format("%.*g", nDigits, value);
        s.Replace('.', ',');
        SetCtrlText(hWnd, s);
    }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) { DDX_Real(pDX, nIDC, value, DBL_DIG); }

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    // The detour through a double lets DDX_Real serve both types. If it fails, the exception
    // passes over the assignment below and value stays as it was.
    double d = value;
    DDX_Real(pDX, nIDC, d, FLT_DIG);
    value = (float)d;
}

// value is the button state itself: 0 for unchecked, 1 for checked and 2 for the undetermined
// state of a three-state button.
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessage(hWnd, BM_GETCHECK, 0, 0);
    else
        ::SendMessage(hWnd, BM_SETCHECK, (WPARAM)value, 0);
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    // nIDC is the first button of a group; the group ends at the next WS_GROUP control.
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    // -1 remains if no button of the group is checked. When loading, a value of -1 matches no
    // index and so clears the whole group.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int iButton = 0;
    // The WS_GROUP test comes after the step to the next control, because the first button
    // normally carries that style itself and would end the loop at once.
    do {
        // Other controls inside the group get no index. With a radio button, a label and another
        // radio button, checking the last one gives 1.
        if (::SendMessage(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessage(hWnd, BM_GETCHECK, 0, 0) != 0)
                    value = iButton;
            } else {
                ::SendMessage(hWnd, BM_SETCHECK, iButton == value, 0);
            }
            iButton++;
        }
        hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
    } while (hWnd && !(::GetWindowLongPtr(hWnd, GWL_STYLE) & WS_GROUP));
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessage(hWnd, CB_GETCURSEL, 0, 0);
    else
        ::SendMessage(hWnd, CB_SETCURSEL, (WPARAM)index, 0);
}

// nFindMsg decides how loading finds its item: CB_FINDSTRING takes an item that begins with the
// value, CB_FINDSTRINGEXACT only one that equals it. Neither looks at case.
static void DDX_CBStringImpl(CDataExchange* pDX, int nIDC, CString& value, UINT nFindMsg)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The low two bits hold the kind of combo box. A drop-down list has no field to type in,
        // so its text is taken from the selected item; the other kinds may hold text that is in no
        // item.
        if ((::GetWindowLongPtr(hWnd, GWL_STYLE) & 3) == CBS_DROPDOWNLIST) {
            int i = (int)::SendMessage(hWnd, CB_GETCURSEL, 0, 0);
            if (i < 0) {
                value.Empty();
            } else {
                int n = (int)::SendMessage(hWnd, CB_GETLBTEXTLEN, (WPARAM)i, 0);
                LPSTR p = value.GetBuffer(n + 1);
                ::SendMessage(hWnd, CB_GETLBTEXT, (WPARAM)i, (LPARAM)p);
                value.ReleaseBuffer();
            }
        } else {
            value = GetCtrlText(hWnd);
        }
    } else {
        // Starting at -1 searches from the first item. If nothing is found, a drop-down list keeps
        // its selection, while the other kinds show the value in their edit field.
        int i = (int)::SendMessage(hWnd, nFindMsg, (WPARAM)-1, (LPARAM)(LPCSTR)value);
        if (i >= 0)
            ::SendMessage(hWnd, CB_SETCURSEL, (WPARAM)i, 0);
        else if ((::GetWindowLongPtr(hWnd, GWL_STYLE) & 3) != CBS_DROPDOWNLIST)
            SetCtrlText(hWnd, value);
    }
}

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) { DDX_CBStringImpl(pDX, nIDC, value, CB_FINDSTRING); }
void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) { DDX_CBStringImpl(pDX, nIDC, value, CB_FINDSTRINGEXACT); }

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessage(hWnd, LB_GETCURSEL, 0, 0);
    else
        ::SendMessage(hWnd, LB_SETCURSEL, (WPARAM)index, 0);
}

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int i = (int)::SendMessage(hWnd, LB_GETCURSEL, 0, 0);
        if (i < 0) {
            value.Empty();
        } else {
            int n = (int)::SendMessage(hWnd, LB_GETTEXTLEN, (WPARAM)i, 0);
            LPSTR p = value.GetBuffer(n + 1);
            ::SendMessage(hWnd, LB_GETTEXT, (WPARAM)i, (LPARAM)p);
            value.ReleaseBuffer();
        }
    } else {
        // Unlike the combo box version, a value that is not found clears the selection: the search
        // gives -1, and LB_SETCURSEL takes -1 as none.
        int i = (int)::SendMessage(hWnd, LB_FINDSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value);
        ::SendMessage(hWnd, LB_SETCURSEL, (WPARAM)i, 0);
    }
}

void AFXAPI DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessage(hWnd, TBM_GETPOS, 0, 0);
    else
        ::SendMessage(hWnd, TBM_SETPOS, TRUE, value);
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // DoDataExchange runs for each load and save, but the control is to be subclassed once only.
    // Later exchanges stop here, before PrepareCtrl, and so leave the last control unchanged.
    if (rControl.m_hWnd)
        return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWnd))
        throw new CNotSupportedException;
}

// ---- DDV -------------------------------------------------------------------------------------------
static void FailRange(CDataExchange* pDX, UINT nIDPrompt, LPCSTR lo, LPCSTR hi)
{
    // Ranges are enforced on saving only. On loading, a value outside the range is displayed as it
    // is and meets the check when the user presses OK.
    if (!pDX->m_bSaveAndValidate)
        return;
    AfxPrompt(nIDPrompt, lo, hi);
    pDX->Fail();
}

template <class T>
static void DDV_Integral(CDataExchange* pDX, T value, T minVal, T maxVal, bool isSigned)
{
    if (value >= minVal && value <= maxVal)
        return;
    char lo[32], hi[32];
    if (isSigned) {
        wsprintfA(lo, "%I64d", (long long)minVal);
        wsprintfA(hi, "%I64d", (long long)maxVal);
    } else {
        wsprintfA(lo, "%I64u", (unsigned long long)minVal);
        wsprintfA(hi, "%I64u", (unsigned long long)maxVal);
    }
    FailRange(pDX, AFX_IDP_PARSE_INT_RANGE, lo, hi);
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) { DDV_Integral(pDX, value, minVal, maxVal, true); }
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) { DDV_Integral(pDX, value, minVal, maxVal, true); }
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) { DDV_Integral(pDX, value, minVal, maxVal, false); }
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) { DDV_Integral(pDX, value, minVal, maxVal, false); }
void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) { DDV_Integral(pDX, value, minVal, maxVal, false); }

void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    // Written as a test for being inside, so that a NaN, which fails both comparisons, goes on to
    // the range failure.
    if (value >= minVal && value <= maxVal)
        return;
    CString lo, hi;
    lo.Format("%g", minVal);
    hi.Format("%g", maxVal);
    lo.Replace('.', ',');
    hi.Replace('.', ',');
    FailRange(pDX, AFX_IDP_PARSE_REAL_RANGE, lo, hi);
}

void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal)
{
    double d = value;
    DDV_MinMaxDouble(pDX, d, minVal, maxVal);
}

// On saving this checks the length; on loading it sets the limit in the edit control, so that the
// user cannot type past it. Loading uses the last control, so the call must follow that control's
// DDX_Text.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            char n[16];
            wsprintfA(n, "%d", nChars);
            AfxPrompt(AFX_IDP_PARSE_STRING_SIZE, n);
            pDX->Fail();
        }
    } else if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl) {
        HWND hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, (int)pDX->m_idLastControl);
        ::SendMessage(hWnd, EM_LIMITTEXT, (WPARAM)nChars, 0);
    }
}

// ---- CDialog ---------------------------------------------------------------------------------------
LPCDLGTEMPLATE AFXAPI AfxLoadDialogTemplate(LPCSTR lpszTemplateName, HINSTANCE* phInst)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResource(hInst, lpszTemplateName, RT_DIALOG);
    if (!hRes) {
        hInst = AfxGetInstanceHandle();
        hRes = ::FindResource(hInst, lpszTemplateName, RT_DIALOG);
    }
    if (!hRes)
        return nullptr;
    HGLOBAL hGlobal = ::LoadResource(hInst, hRes);
    if (!hGlobal)
        return nullptr;
    // Dialog creation needs the module that the template came from, which may be either of the two
    // searched. On failure *phInst is left alone.
    if (phInst)
        *phInst = hInst;
    return (LPCDLGTEMPLATE)::LockResource(hGlobal);
}

// The object is found only if the creation hook has already attached it to the handle. The result
// of OnInitDialog goes back to Windows: TRUE lets it set the first focus, FALSE keeps a focus set
// by the handler. For other messages FALSE asks for the default dialog handling.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CDialog)))
            return static_cast<CDialog*>(pWnd)->OnInitDialog();
        return TRUE;
    }
    return FALSE;
}

CDialog::CDialog()
    : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_lpDialogTemplate(nullptr), m_pParentWnd(nullptr),
      m_hWndTop(nullptr)
{
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
    m_pParentWnd = pParentWnd;
}

CDialog::~CDialog()
{
    // The derived part of the object is already gone, so overrides in a derived class do not run
    // while the window is destroyed here. A class that needs them has to destroy its window
    // earlier.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
    HINSTANCE hInst = nullptr;
    LPCDLGTEMPLATE lpTemplate = AfxLoadDialogTemplate(lpszTemplateName, &hInst);
    if (!lpTemplate)
        return FALSE;
    if (!pParentWnd)
        pParentWnd = m_pParentWnd;
    return CreateDlgIndirect(lpTemplate, pParentWnd, hInst);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd ? pParentWnd : m_pParentWnd, AfxGetInstanceHandle());
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst)
{
    if (m_hWnd || !lpDialogTemplate)
        return FALSE;
    if (!hInst)
        hInst = AfxGetInstanceHandle();
    // WM_INITDIALOG is sent before CreateDialogIndirectParam returns. The hook ties the new handle
    // to this object during creation; without it AfxDlgProc would not find the object and
    // OnInitDialog would not run.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParam(hInst, lpDialogTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                                            AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!hWnd) {
        // Creation can fail after the hook has attached a handle. Detaching it lets the object
        // pass the m_hWnd test above on another attempt.
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    return TRUE;
}

// Only the pointer is kept, so the template must stay in memory until DoModal has used it. The
// name is cleared because DoModal prefers a name to the pointer.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_lpszTemplateName = nullptr;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

HWND CDialog::PreModal()
{
    // Without a parent window the main window steps in. For a view inside a frame the root is the
    // frame; disabling the view alone would leave the frame's menu usable.
    HWND hWnd = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!hWnd) {
        CWnd* pMain = AfxGetMainWnd();
        if (pMain && pMain->m_hWnd && ::IsWindow(pMain->m_hWnd))
            hWnd = pMain->m_hWnd;
    }
    if (hWnd) {
        // The top-level window is the one that is disabled while the dialog runs.
        HWND hTop = ::GetAncestor(hWnd, GA_ROOT);
        m_hWndTop = hTop;
        hWnd = hTop;
    }
    return hWnd;
}

void CDialog::PostModal() { m_hWndTop = nullptr; }

INT_PTR CDialog::DoModal()
{
    HINSTANCE hInst = AfxGetResourceHandle();
    LPCDLGTEMPLATE lpTemplate = m_lpDialogTemplate;
    if (m_lpszTemplateName) {
        lpTemplate = AfxLoadDialogTemplate(m_lpszTemplateName, &hInst);
    }
    if (!lpTemplate)
        return -1;
    HWND hWndParent = PreModal();
    BOOL bEnableParent = FALSE;
    // Only a window found enabled is disabled here and enabled again later. If an outer modal
    // dialog has disabled it already, it stays disabled when this dialog closes.
    if (hWndParent && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }
    m_nModalResult = -1;
    // Set before creation so that EndDialog called from OnInitDialog takes effect: it clears the
    // flag through EndModalLoop, and the loop below is not entered.
    m_nFlags |= WF_CONTINUEMODAL;
    CWnd* pParent = m_pParentWnd ? m_pParentWnd : CWnd::FromHandle(hWndParent);
    if (CreateDlgIndirect(lpTemplate, pParent, hInst)) {
        if (m_nFlags & WF_CONTINUEMODAL) {
            DWORD dwFlags = MLF_SHOWONIDLE;
            if (GetStyle() & DS_NOIDLEMSG)
                dwFlags |= MLF_NOIDLEMSG;
            RunModalLoop(dwFlags);
        }
        if (m_hWnd)
            SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    // The owner is enabled and activated before the dialog is destroyed. With the owner still
    // disabled, Windows could activate a window of another program instead.
    if (bEnableParent)
        ::EnableWindow(hWndParent, TRUE);
    if (hWndParent && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    DestroyWindow();
    PostModal();
    return m_nModalResult;
}

// For a modal dialog this only stops the loop, and DoModal then destroys the window. A modeless
// dialog is merely hidden, so its class has to override OnOK and OnCancel and call DestroyWindow.
void CDialog::EndDialog(int nResult)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    ::EndDialog(m_hWnd, nResult);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl)
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, 1L);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // On failure the prompt has been shown and the focus is back on the refused control, so the
    // dialog just stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The default handling passes the message on to AfxDlgProc, which calls OnInitDialog. A direct
// call here would run it a second time.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return Default(); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Messages for windows outside this dialog are left alone, so that a dialog does not take keys
    // meant for another window.
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    return PreTranslateInput(pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands (not control notifications) go on to the thread object.
    if ((nCode != CN_COMMAND && (UINT)nCode != CN_UPDATE_COMMAND_UI) || nID >= 0xF000 || nID == 0)
        return FALSE;
    // The dialog's own handlers had the first chance; the thread sees only IDs from 1 to 0xEFFF
    // that they did not take.
    CWinThread* pThread = AfxGetThread();
    if (pThread && pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return FALSE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()
