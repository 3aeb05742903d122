// Stacked views: page dialogs lying one above the other over a hidden placeholder control
// of a host window, one of them visible; spare pages can be swapped in.
#pragma once

#include <vector>

#include "KWFResizeableDialog.h"

class CStackedDlgOrFormView;

class CStackedPage : public CKWFResizeableDialog {
    DECLARE_DYNAMIC(CStackedPage)
public:
    explicit CStackedPage(UINT nIDTemplate);
    ~CStackedPage() override;

    // After the page became current.
    virtual void OnPageShown() {}
    // Asked with false before the page is hidden for another (false refuses the switch);
    // told with true before the page is destroyed (the answer is ignored).
    virtual bool OnPageLeave(bool bDestroying) { (void)bDestroying; return true; }
    virtual void OnPageCreated() {}
    virtual void OnPageDestroy() {}
    virtual bool ValidatePage() { return true; }
    virtual bool QueryPage() { return true; }
    virtual bool CommitPage() { return true; }
    virtual bool QueryCurrent() { return true; }

    BYTE m_bCreated = FALSE;
    BYTE m_bCurrent = FALSE;
    CStackedDlgOrFormView* m_pStack = nullptr;
    int m_nUserValue = 0;
    CString m_strTitle;
    CString m_strDescription;
    UINT m_nPageTemplateId;

protected:
    // Pages are children of their host: Enter and Escape do not end them.
    void OnOK() override {}
    void OnCancel() override {}
};

class CStackedDlgOrFormView {
public:
    CStackedDlgOrFormView(CWnd* pHost, int nPlaceholderId, int nDescriptionId);
    virtual ~CStackedDlgOrFormView();

    virtual HRESULT AddPageById(CStackedPage* pPage, UINT nTitleId, UINT nDescriptionId, int nUserValue);
    virtual HRESULT AddPage(CStackedPage* pPage, LPCSTR lpszTitle, LPCSTR lpszDescription, int nUserValue);
    virtual HRESULT AddSparePageById(CStackedPage* pPage, UINT nTitleId, UINT nDescriptionId, int nUserValue);
    virtual HRESULT AddSparePage(CStackedPage* pPage, LPCSTR lpszTitle, LPCSTR lpszDescription, int nUserValue);
    virtual HRESULT RemovePage(CStackedPage* pPage);
    virtual HRESULT ReplacePage(CStackedPage* pStackedPage, CStackedPage* pSparePage);
    virtual void SetPageTitleById(CStackedPage* pPage, UINT nId);
    virtual void SetPageTitle(CStackedPage* pPage, LPCSTR lpszText);
    virtual void SetPageDescriptionById(CStackedPage* pPage, UINT nId);
    virtual void SetPageDescription(CStackedPage* pPage, LPCSTR lpszText);
    virtual void OnPageChanged(CStackedPage* pPage, bool bShown) { (void)pPage; (void)bShown; }
    virtual bool ValidatePages();
    virtual bool QueryPages();
    virtual bool CommitPages();
    virtual bool QueryCurrentPage();

    // 0, or 1 when the current page refuses to leave.
    int ShowPage(CStackedPage* pPage);
    void PlacePage(CStackedPage* pPage);
    void DestroyPage(CStackedPage* pPage);
    void DestroyAllPages();
    void DestroySparePages();
    bool UpdatePageData(CStackedPage* pPage);

    CStackedPage* GetCurrentPage() const { return m_pCurrentPage; }
    const std::vector<CStackedPage*>& GetPages() const { return m_pages; }
    const std::vector<CStackedPage*>& GetSparePages() const { return m_sparePages; }

    int m_nPlaceholderId;
    int m_nDescriptionId;

protected:
    HRESULT InsertPage(std::vector<CStackedPage*>& list, CStackedPage* pPage, LPCSTR lpszTitle,
                       LPCSTR lpszDescription, int nUserValue);

    std::vector<CStackedPage*> m_pages;
    std::vector<CStackedPage*> m_sparePages;
    CStackedPage* m_pCurrentPage = nullptr;
    CWnd* m_pHost;
};

class CStackedFormView : public CKWFResizeableFormView, public CStackedDlgOrFormView {
    DECLARE_DYNAMIC(CStackedFormView)
public:
    CStackedFormView(int nPlaceholderId, UINT nIDTemplate, int nDescriptionId);
    ~CStackedFormView() override;

    bool ValidatePages() override { return false; }
    bool QueryPages() override { return false; }
    void OnLayoutApplied() override;
    void OnInitialUpdate() override;

protected:
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()
};
