// Control container of the MFC-compatible layer: a window that hosts controls has one
// COleControlContainer (made on the first CWnd::CreateControl), each hosted control one
// COleControlSite. The site gives the control its client site, in-place site, control
// site and ambient properties; the container is the in-place frame. The control's own
// window becomes a child of the container window with the control id; the CWnd given to
// CreateControl wraps it.
//
// Teardown: CWnd::DestroyWindow on the wrapper, the wrapper's destructor, or the
// container window's destruction deactivate the control, close it, take the site back
// from it and release it; the site then goes when the control has given back its
// references.
#pragma once

#include "afxdisp.h"

#include <ocidl.h>
#include <oleidl.h>

#include <vector>

class COleControlSite;

class COleControlContainer : public CCmdTarget {
    DECLARE_DYNAMIC(COleControlContainer)
public:
    explicit COleControlContainer(CWnd* pWnd);
    ~COleControlContainer() override;

    // Creates a control as a child of the container window (see CWnd::CreateControl).
    BOOL CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       UINT nID, CFile* pPersist, BOOL bStorage, BSTR bstrLicKey, COleControlSite** ppNewSite = nullptr);
    // Tears every site down (the container window is going).
    void DestroyAllControls();
    // Called by a site after its control was torn down.
    void RemoveSite(COleControlSite* pSite);
    COleControlSite* FindItem(UINT nID) const;
    const std::vector<COleControlSite*>& Sites() const { return m_sites; }

    CWnd* m_pWnd;  // the container window
    // The in-place active object of the UI-active control (set through SetActiveObject).
    LPOLEINPLACEACTIVEOBJECT m_pActiveObject = nullptr;

    BEGIN_INTERFACE_PART(OleIPFrame, IOleInPlaceFrame)
        STDMETHOD(GetWindow)(HWND*);
        STDMETHOD(ContextSensitiveHelp)(BOOL);
        STDMETHOD(GetBorder)(LPRECT);
        STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS);
        STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS);
        STDMETHOD(SetActiveObject)(LPOLEINPLACEACTIVEOBJECT, LPCOLESTR);
        STDMETHOD(InsertMenus)(HMENU, LPOLEMENUGROUPWIDTHS);
        STDMETHOD(SetMenu)(HMENU, HOLEMENU, HWND);
        STDMETHOD(RemoveMenus)(HMENU);
        STDMETHOD(SetStatusText)(LPCOLESTR);
        STDMETHOD(EnableModeless)(BOOL);
        STDMETHOD(TranslateAccelerator)(LPMSG, WORD);
    END_INTERFACE_PART(OleIPFrame)

    BEGIN_INTERFACE_PART(OleContainer, IOleContainer)
        STDMETHOD(ParseDisplayName)(LPBINDCTX, LPOLESTR, ULONG*, LPMONIKER*);
        STDMETHOD(EnumObjects)(DWORD, LPENUMUNKNOWN*);
        STDMETHOD(LockContainer)(BOOL);
    END_INTERFACE_PART(OleContainer)

    DECLARE_INTERFACE_MAP()

protected:
    std::vector<COleControlSite*> m_sites;
};

class COleControlSite : public CCmdTarget {
    DECLARE_DYNAMIC(COleControlSite)
public:
    explicit COleControlSite(COleControlContainer* pCtrlCont);
    ~COleControlSite() override;

    // Creates, initialises and activates the control in place; FALSE (and nothing left
    // behind) on failure.
    virtual HRESULT CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle,
                                  const RECT& rect, UINT nID, CFile* pPersist = nullptr, BOOL bStorage = FALSE,
                                  BSTR bstrLicKey = nullptr);
    // Deactivates, closes and releases the control; the site leaves its container and
    // goes when the control holds no reference to it any more.
    virtual BOOL DestroyControl();
    // Keys for the control (IOleInPlaceActiveObject::TranslateAccelerator); TRUE when used.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Moves the control (container client coordinates).
    virtual void MoveWindow(int x, int y, int cx, int cy);

    // Ambient properties the control asks for.
    virtual BOOL GetAmbientProperty(DISPID dispid, VARIANT* pvar);

    UINT GetCtrlID() const { return m_nID; }
    HWND GetWindow() const { return m_hWnd; }
    LPUNKNOWN GetControlUnknown() const { return m_pObject; }

    COleControlContainer* m_pCtrlCont;
    CWnd* m_pWndCtrl = nullptr;   // the wrapper of the control's window
    HWND m_hWnd = nullptr;        // the control's window
    UINT m_nID = 0;
    CRect m_rect;                 // in the container's client coordinates
    DWORD m_dwStyle = 0;
    LPOLEOBJECT m_pObject = nullptr;
    LPOLEINPLACEOBJECT m_pInPlaceObject = nullptr;
    BOOL m_bInPlaceActive = FALSE;
    IID m_iidEvents = IID_NULL;   // the control's default source interface
    DWORD m_dwEventSink = 0;      // its connection cookie (0: not connected)
    LPCONNECTIONPOINT m_pEventCP = nullptr;

    BEGIN_INTERFACE_PART(OleClientSite, IOleClientSite)
        STDMETHOD(SaveObject)();
        STDMETHOD(GetMoniker)(DWORD, DWORD, LPMONIKER*);
        STDMETHOD(GetContainer)(LPOLECONTAINER*);
        STDMETHOD(ShowObject)();
        STDMETHOD(OnShowWindow)(BOOL);
        STDMETHOD(RequestNewObjectLayout)();
    END_INTERFACE_PART(OleClientSite)

    BEGIN_INTERFACE_PART(OleIPSite, IOleInPlaceSiteEx)
        STDMETHOD(GetWindow)(HWND*);
        STDMETHOD(ContextSensitiveHelp)(BOOL);
        STDMETHOD(CanInPlaceActivate)();
        STDMETHOD(OnInPlaceActivate)();
        STDMETHOD(OnUIActivate)();
        STDMETHOD(GetWindowContext)(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*, LPRECT, LPRECT, LPOLEINPLACEFRAMEINFO);
        STDMETHOD(Scroll)(SIZE);
        STDMETHOD(OnUIDeactivate)(BOOL);
        STDMETHOD(OnInPlaceDeactivate)();
        STDMETHOD(DiscardUndoState)();
        STDMETHOD(DeactivateAndUndo)();
        STDMETHOD(OnPosRectChange)(LPCRECT);
        STDMETHOD(OnInPlaceActivateEx)(BOOL*, DWORD);
        STDMETHOD(OnInPlaceDeactivateEx)(BOOL);
        STDMETHOD(RequestUIActivate)();
    END_INTERFACE_PART(OleIPSite)

    BEGIN_INTERFACE_PART(OleControlSite, IOleControlSite)
        STDMETHOD(OnControlInfoChanged)();
        STDMETHOD(LockInPlaceActive)(BOOL);
        STDMETHOD(GetExtendedControl)(LPDISPATCH*);
        STDMETHOD(TransformCoords)(POINTL*, POINTF*, DWORD);
        STDMETHOD(TranslateAccelerator)(LPMSG, DWORD);
        STDMETHOD(OnFocus)(BOOL);
        STDMETHOD(ShowPropertyFrame)();
    END_INTERFACE_PART(OleControlSite)

    // Ambient properties (answers IID_IDispatch of the site).
    BEGIN_INTERFACE_PART(AmbientProps, IDispatch)
        STDMETHOD(GetTypeInfoCount)(UINT*);
        STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**);
        STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*);
        STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*);
    END_INTERFACE_PART(AmbientProps)

    // The sink of the control's default source interface (not in the interface map: it
    // answers that interface id and IDispatch itself).
    BEGIN_INTERFACE_PART(EventSink, IDispatch)
        STDMETHOD(GetTypeInfoCount)(UINT*);
        STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**);
        STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*);
        STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*);
    END_INTERFACE_PART(EventSink)

    DECLARE_INTERFACE_MAP()

protected:
    void ConnectEvents();
    void DisconnectEvents();
    void ReleaseControl();
};

// The site of the control whose window this is, or nullptr (the layout engine moves
// control sites at once instead of deferring them).
COleControlSite* AFXAPI AfxGetControlSite(HWND hWnd);
