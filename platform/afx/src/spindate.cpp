// CSpinButtonCtrl, CDateTimeCtrl and the picker's data exchange.
#include "afxwin.h"

// Converts between the date picker's SYSTEMTIME and the date classes, and moves values between
// dialog members and the control. Reads and writes go through the SYSTEMTIME overloads, where a
// null pointer or GDT_NONE stands for "no date". The exchange functions pick the direction from
// m_bSaveAndValidate.
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

BOOL CDateTimeCtrl::GetTime(COleDateTime& timeDest) const
{
    SYSTEMTIME st{};
    DWORD r = GetTime(&st);
    if (r == GDT_VALID) {
        timeDest = COleDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
        return timeDest.GetStatus() == COleDateTime::valid;
    }
    // An unchecked picker is a successful read: the caller gets TRUE with null status and must
    // test the status before using the date.
    if (r == GDT_NONE) {
        timeDest.m_dt = 0;
        timeDest.SetStatus(COleDateTime::null);
        return TRUE;
    }
    timeDest.SetStatus(COleDateTime::invalid);
    return FALSE;
}

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const
{
    SYSTEMTIME st{};
    DWORD r = GetTime(&st);
    if (r == GDT_VALID) {
        // An exception from the constructor becomes GDT_ERROR, and the exception object has to be
        // deleted here. On GDT_NONE, timeDest is left untouched.
        try {
            timeDest = CTime(st);
        } catch (CException* e) {
            e->Delete();
            return GDT_ERROR;
        }
    }
    return r;
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& timeNew)
{
    // A null pointer puts the picker into its "no date" state, the counterpart of GDT_NONE.
    if (timeNew.GetStatus() == COleDateTime::null)
        return SetTime((LPSYSTEMTIME) nullptr);
    SYSTEMTIME st{};
    if (!timeNew.GetAsSystemTime(st))
        return FALSE;
    return SetTime(&st);
}

BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew)
{
    if (!pTimeNew)
        return SetTime((LPSYSTEMTIME) nullptr);
    SYSTEMTIME st{};
    if (!pTimeNew->GetAsSystemTime(st))
        return FALSE;
    return SetTime(&st);
}

BOOL CDateTimeCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange)
{
    SYSTEMTIME range[2] = {};
    // A bound that is missing or not valid leaves its flag clear, and the control then ignores
    // that half of the array.
    WPARAM flags = 0;
    if (pMinRange && pMinRange->GetStatus() == COleDateTime::valid && pMinRange->GetAsSystemTime(range[0]))
        flags |= GDTR_MIN;
    if (pMaxRange && pMaxRange->GetStatus() == COleDateTime::valid && pMaxRange->GetAsSystemTime(range[1]))
        flags |= GDTR_MAX;
    return (BOOL)SendMessage(DTM_SETRANGE, flags, (LPARAM)range);
}

void AFXAPI DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, COleDateTime& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    CDateTimeCtrl* pCtrl = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(h));
    if (pDX->m_bSaveAndValidate)
        pCtrl->GetTime(value);
    else
        pCtrl->SetTime(value);
}

void AFXAPI DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    CDateTimeCtrl* pCtrl = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(h));
    if (pDX->m_bSaveAndValidate)
        pCtrl->GetTime(value);
    else
        pCtrl->SetTime(&value);
}

void AFXAPI DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CWnd::FromHandle(h)->GetWindowText(value);
        return;
    }
    // Text that does not parse leaves the picker showing what it had.
    COleDateTime d;
    if (d.ParseDateTime(value))
        static_cast<CDateTimeCtrl*>(CWnd::FromHandle(h))->SetTime(d);
}
