// CHtmlView: a form view hosting the browser control (CLSID_WebBrowser) through the
// control container. The control is the view's child with id AFX_IDW_PANE_FIRST and
// fills it; its events reach the view's event virtuals, and the view's site answers the
// browser's host calls (IDocHostUIHandler) through the view's virtuals.
//
// The application calls AfxEnableControlContainer (and AfxOleInit) before the view is
// made. The view frees itself when its window is gone, as views do.
#pragma once

#include "afxcoll.h"
#include "afxdisp.h"
#include "afxocc.h"
#include "afxwin.h"

#include <exdisp.h>
#include <mshtmhst.h>

class CHtmlView : public CFormView {
    DECLARE_DYNCREATE(CHtmlView)
public:
    CHtmlView();
    ~CHtmlView() override;

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;
    BOOL CreateControlSite(COleControlContainer* pContainer, COleControlSite** ppSite, UINT nID,
                           REFCLSID clsid) override;
    void OnDraw(CDC*) override {}

    // Navigation
    void Navigate(LPCSTR lpszURL, DWORD dwFlags = 0, LPCSTR lpszTargetFrameName = nullptr,
                  LPCSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    void Navigate2(LPCSTR lpszURL, DWORD dwFlags = 0, LPCSTR lpszTargetFrameName = nullptr,
                   LPCSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    void Stop();
    void Refresh();
    READYSTATE GetReadyState() const;
    BOOL GetBusy() const;
    LPDISPATCH GetHtmlDocument() const;  // AddRef'd; null while there is none
    CString GetLocationURL() const;
    CString GetLocationName() const;
    HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn = nullptr, VARIANT* pvaOut = nullptr);
    OLECMDF QueryStatusWB(OLECMDID cmdID) const;

    // Events of the browser
    virtual void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                                   LPCSTR lpszHeaders, BOOL* pbCancel);
    virtual void OnNavigateComplete2(LPCSTR strURL);
    virtual void OnDocumentComplete(LPCSTR lpszURL);

    // Host calls of the browser (IDocHostUIHandler), with their documented defaults.
    virtual HRESULT OnShowContextMenu(DWORD dwID, LPPOINT ppt, LPUNKNOWN pcmdtReserved, LPDISPATCH pdispReserved);
    virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo);
    virtual HRESULT OnShowUI(DWORD dwID, LPOLEINPLACEACTIVEOBJECT pActiveObject, LPOLECOMMANDTARGET pCommandTarget,
                             LPOLEINPLACEFRAME pFrame, LPOLEINPLACEUIWINDOW pDoc);
    virtual HRESULT OnHideUI();
    virtual HRESULT OnUpdateUI();
    virtual HRESULT OnEnableModeless(BOOL fEnable);
    virtual HRESULT OnDocWindowActivate(BOOL fActivate);
    virtual HRESULT OnFrameWindowActivate(BOOL fActivate);
    virtual HRESULT OnResizeBorder(LPCRECT prcBorder, LPOLEINPLACEUIWINDOW pUIWindow, BOOL fFrameWindow);
    virtual HRESULT OnTranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID);
    virtual HRESULT OnGetOptionKeyPath(LPOLESTR* pchKey, DWORD dwReserved);
    virtual HRESULT OnGetDropTarget(LPDROPTARGET pDropTarget, LPDROPTARGET* ppDropTarget);
    virtual HRESULT OnGetExternal(LPDISPATCH* lppDispatch);
    virtual HRESULT OnTranslateUrl(DWORD dwTranslate, OLECHAR* pchURLIn, OLECHAR** ppchURLOut);
    virtual HRESULT OnFilterDataObject(LPDATAOBJECT pDataObject, LPDATAOBJECT* ppDataObject);

    IWebBrowser2* m_pBrowserApp = nullptr;
    CWnd m_wndBrowser;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

protected:
    // The event-sink handlers (the browser's argument forms).
    void BeforeNavigate2(LPDISPATCH pDisp, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                         VARIANT* Headers, BOOL* Cancel);
    void NavigateComplete2(LPDISPATCH pDisp, VARIANT* URL);
    void DocumentComplete(LPDISPATCH pDisp, VARIANT* URL);

    DECLARE_EVENTSINK_MAP()
    DECLARE_MESSAGE_MAP()
};

// The site of the view's browser: a control site that also answers IDocHostUIHandler
// by calling the view's virtuals.
class CHtmlControlSite : public COleControlSite {
public:
    CHtmlControlSite(COleControlContainer* pParentWnd, CHtmlView* pView);
    CHtmlView* GetView() const { return m_pView; }

    BEGIN_INTERFACE_PART(DocHostUIHandler, IDocHostUIHandler)
        STDMETHOD(ShowContextMenu)(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH);
        STDMETHOD(GetHostInfo)(DOCHOSTUIINFO*);
        STDMETHOD(ShowUI)(DWORD, LPOLEINPLACEACTIVEOBJECT, LPOLECOMMANDTARGET, LPOLEINPLACEFRAME, LPOLEINPLACEUIWINDOW);
        STDMETHOD(HideUI)();
        STDMETHOD(UpdateUI)();
        STDMETHOD(EnableModeless)(BOOL);
        STDMETHOD(OnDocWindowActivate)(BOOL);
        STDMETHOD(OnFrameWindowActivate)(BOOL);
        STDMETHOD(ResizeBorder)(LPCRECT, LPOLEINPLACEUIWINDOW, BOOL);
        STDMETHOD(TranslateAccelerator)(LPMSG, const GUID*, DWORD);
        STDMETHOD(GetOptionKeyPath)(LPOLESTR*, DWORD);
        STDMETHOD(GetDropTarget)(LPDROPTARGET, LPDROPTARGET*);
        STDMETHOD(GetExternal)(LPDISPATCH*);
        STDMETHOD(TranslateUrl)(DWORD, OLECHAR*, OLECHAR**);
        STDMETHOD(FilterDataObject)(LPDATAOBJECT, LPDATAOBJECT*);
    END_INTERFACE_PART(DocHostUIHandler)

    DECLARE_INTERFACE_MAP()

protected:
    CHtmlView* m_pView;
};
