// OLE start-up of the MFC-compatible layer: OLE on a thread, the user-control flag and
// the control container switch. Interface, dispatch and event-sink maps come with
// afxwin.h (afxintfmap.h); the control sites are in afxocc.h.
#pragma once

#include "afxwin.h"

// Initialises OLE on the calling thread (undone when the thread ends, for the main
// thread at program exit). FALSE on failure; a further call on the same thread does
// nothing and answers TRUE.
BOOL AFXAPI AfxOleInit();
// Undoes AfxOleInit on the calling thread now (nothing when it did not initialise).
void AFXAPI AfxOleTerm(BOOL bJustRevoke = FALSE);
// Whether the user (not an automation client) controls the program; TRUE at start.
BOOL AFXAPI AfxOleGetUserCtrl();
void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl);
// Lets windows of this program host controls (CWnd::CreateControl). The argument is
// accepted for the documented signature and not used.
void AFXAPI AfxEnableControlContainer(void* pOccManager = nullptr);
BOOL AFXAPI AfxOleControlContainerEnabled();

// A VARIANT that owns its content: made from text (a BSTR in the system code page), whole
// numbers or another VARIANT, copied with VariantCopy and cleared when it goes.
class COleVariant : public tagVARIANT {
public:
    COleVariant() { ::VariantInit(this); }
    COleVariant(const VARIANT& varSrc) { ::VariantInit(this); ::VariantCopy(this, const_cast<VARIANT*>(&varSrc)); }
    COleVariant(const COleVariant& varSrc) : COleVariant(static_cast<const VARIANT&>(varSrc)) {}
    COleVariant(LPCSTR lpszSrc) { ::VariantInit(this); SetText(lpszSrc); }
    COleVariant(const CString& strSrc) { ::VariantInit(this); SetText(strSrc); }
    COleVariant(long lSrc, VARTYPE vtSrc = VT_I4)
    {
        ::VariantInit(this);
        vt = vtSrc == VT_BOOL ? VT_BOOL : VT_I4;
        if (vt == VT_BOOL)
            boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
        else
            lVal = lSrc;
    }
    ~COleVariant() { ::VariantClear(this); }

    COleVariant& operator=(const VARIANT& varSrc)
    {
        if (static_cast<const VARIANT*>(this) != &varSrc)
            ::VariantCopy(this, const_cast<VARIANT*>(&varSrc));
        return *this;
    }
    COleVariant& operator=(const COleVariant& varSrc) { return *this = static_cast<const VARIANT&>(varSrc); }
    COleVariant& operator=(LPCSTR lpszSrc)
    {
        SetText(lpszSrc);
        return *this;
    }
    void Clear() { ::VariantClear(this); }
    // Converts in place (or from pSrc); throws nothing, a failed conversion leaves it as it was.
    HRESULT ChangeType(VARTYPE vartype, LPVARIANT pSrc = nullptr)
    {
        return ::VariantChangeType(this, pSrc ? pSrc : static_cast<LPVARIANT>(this), 0, vartype);
    }
    operator LPVARIANT() { return this; }
    operator const VARIANT*() const { return this; }

private:
    void SetText(LPCSTR text)
    {
        ::VariantClear(this);
        const std::wstring wide = CString(text ? text : "").ToWide();
        vt = VT_BSTR;
        bstrVal = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
};
