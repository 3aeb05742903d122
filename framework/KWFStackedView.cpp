/*
 * Keeps a set of child dialogs in one area of a host window and shows one at a time. A page enters
 * through InsertPage, which creates its window, fits it to the placeholder and shows it if nothing
 * is current yet. Later switches go through ShowPage, where the current page may refuse to leave.
 * Validation, querying and committing walk the stacked list and leave spare pages out. Pages must
 * be heap objects, because DestroyPage deletes them. CStackedFormView is a host that is its own
 * stack and tears its pages down while handling WM_DESTROY.
 */
#include "KWFStackedView.h"

#include <algorithm>

#include "KWFAppUtil.h"

// ---- pages -----------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CStackedPage, CKWFResizeableDialog)

CStackedPage::CStackedPage(UINT nIDTemplate) : CKWFResizeableDialog(nIDTemplate), m_nPageTemplateId(nIDTemplate) {}

CStackedPage::~CStackedPage() = default;

// ---- the stack -------------------------------------------------------------------------------
CStackedDlgOrFormView::CStackedDlgOrFormView(CWnd* pHost, int nPlaceholderId, int nDescriptionId)
    : m_nPlaceholderId(nPlaceholderId), m_nDescriptionId(nDescriptionId), m_pHost(pHost)
{
}

// The lists go; pages still alive were destroyed with the host's window (WM_DESTROY).
CStackedDlgOrFormView::~CStackedDlgOrFormView() = default;

static bool Contains(const std::vector<CStackedPage*>& list, const CStackedPage* p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

// A text that loads empty falls back in InsertPage: the title to the dialog's caption, the
// description to the title.
HRESULT CStackedDlgOrFormView::AddPageById(CStackedPage* pPage, UINT nTitleId, UINT nDescriptionId, int nUserValue)
{
    return AddPage(pPage, LoadText(nTitleId), LoadText(nDescriptionId), nUserValue);
}

HRESULT CStackedDlgOrFormView::AddPage(CStackedPage* pPage, LPCSTR lpszTitle, LPCSTR lpszDescription, int nUserValue)
{
    return InsertPage(m_pages, pPage, lpszTitle, lpszDescription, nUserValue);
}

HRESULT CStackedDlgOrFormView::AddSparePageById(CStackedPage* pPage, UINT nTitleId, UINT nDescriptionId, int nUserValue)
{
    return AddSparePage(pPage, LoadText(nTitleId), LoadText(nDescriptionId), nUserValue);
}

HRESULT CStackedDlgOrFormView::AddSparePage(CStackedPage* pPage, LPCSTR lpszTitle, LPCSTR lpszDescription,
                                            int nUserValue)
{
    return InsertPage(m_sparePages, pPage, lpszTitle, lpszDescription, nUserValue);
}

// The host window must exist first, since the page is created as its child. On failure the page is
// left out of the list and is not deleted here.
HRESULT CStackedDlgOrFormView::InsertPage(std::vector<CStackedPage*>& list, CStackedPage* pPage, LPCSTR lpszTitle,
                                          LPCSTR lpszDescription, int nUserValue)
{
    if (!pPage || !m_pHost || !m_pHost->m_hWnd)
        return E_POINTER;
    list.push_back(pPage);
    // Set before Create so that the page's own initialisation can already reach the stack.
    pPage->m_pStack = this;
    pPage->m_nUserValue = nUserValue;
    if (!pPage->Create(pPage->m_nPageTemplateId, m_pHost)) {
        // Removes the last entry, so nothing else may be added to this list while Create runs.
        list.pop_back();
        pPage->m_pStack = nullptr;
        return E_FAIL;
    }
    // Lets Tab navigation in the host descend into the page's controls.
    pPage->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    if (lpszTitle && *lpszTitle)
        pPage->m_strTitle = lpszTitle;
    else
        pPage->GetWindowText(pPage->m_strTitle);
    pPage->m_strDescription = (lpszDescription && *lpszDescription) ? CString(lpszDescription) : pPage->m_strTitle;
    PlacePage(pPage);
    pPage->EnableWindow(TRUE);
    pPage->OnPageCreated();
    pPage->m_bCreated = TRUE;
    // The list's address tells stacked pages from spare ones. Adding A, B, then C shows A and
    // leaves it current; a spare page is never shown from here.
    if (&list == &m_pages && !m_pCurrentPage)
        ShowPage(pPage);
    return S_OK;
}

HRESULT CStackedDlgOrFormView::RemovePage(CStackedPage* pPage)
{
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    if (it == m_pages.end())
        return E_FAIL;  // not ours: left alone
    // Moves to the following page, wrapping at the end: with A, B, C, removing current B shows C,
    // and removing current C shows A.
    if (pPage == m_pCurrentPage && m_pages.size() > 1) {
        auto next = it + 1;
        ShowPage(next == m_pages.end() ? m_pages.front() : *next);
    }
    // Searched again because ShowPage runs overridable callbacks, which could change the list and
    // invalidate the iterator.
    m_pages.erase(std::find(m_pages.begin(), m_pages.end(), pPage));
    // A sole page is still current here, so the pointer is cleared before DestroyPage frees the
    // object.
    if (m_pCurrentPage == pPage)
        m_pCurrentPage = nullptr;
    DestroyPage(pPage);
    return S_OK;
}

// Swaps the two pages in place, so each takes the other's position: stacked A, B and spare C
// become stacked A, C and spare B after replacing B with C. Neither page is destroyed.
HRESULT CStackedDlgOrFormView::ReplacePage(CStackedPage* pStackedPage, CStackedPage* pSparePage)
{
    auto itStacked = std::find(m_pages.begin(), m_pages.end(), pStackedPage);
    auto itSpare = std::find(m_sparePages.begin(), m_sparePages.end(), pSparePage);
    if (itStacked == m_pages.end() || itSpare == m_sparePages.end())
        return E_FAIL;
    // The current page must agree to leave before anything changes; when it refuses, both
    // lists stay as they were.
    if (m_pCurrentPage == pStackedPage && ShowPage(pSparePage) != 0)
        return E_ABORT;
    *itStacked = pSparePage;
    *itSpare = pStackedPage;
    return S_OK;
}

void CStackedDlgOrFormView::SetPageTitleById(CStackedPage* pPage, UINT nId) { SetPageTitle(pPage, LoadText(nId)); }

void CStackedDlgOrFormView::SetPageTitle(CStackedPage* pPage, LPCSTR lpszText)
{
    if (pPage)
        pPage->m_strTitle = lpszText ? lpszText : "";
}

void CStackedDlgOrFormView::SetPageDescriptionById(CStackedPage* pPage, UINT nId)
{
    SetPageDescription(pPage, LoadText(nId));
}

void CStackedDlgOrFormView::SetPageDescription(CStackedPage* pPage, LPCSTR lpszText)
{
    if (!pPage)
        return;
    // Copied first because ShowPage passes in the page's own m_strDescription, which the next line
    // assigns to.
    CString text(lpszText ? lpszText : "");
    pPage->m_strDescription = text;
    // An empty text is stored, but the host's description control keeps what it showed before.
    if (pPage != m_pCurrentPage || m_nDescriptionId == 0 || text.IsEmpty() || !m_pHost || !m_pHost->m_hWnd)
        return;
    HWND hDesc = ::GetDlgItem(m_pHost->m_hWnd, m_nDescriptionId);
    if (!hDesc)
        return;
    ::SetWindowTextA(hDesc, text);
    ::InvalidateRect(hDesc, nullptr, TRUE);
    ::UpdateWindow(hDesc);
}

bool CStackedDlgOrFormView::UpdatePageData(CStackedPage* pPage)
{
    // Saving exchange with the page's notifications locked out; a failed exchange has
    // told the user and put the focus on the control (user exception), any other
    // failure is reported as an internal failure.
    return pPage && pPage->m_hWnd && pPage->UpdateData(TRUE);
}

// All pages exchange their data before the first ValidatePage runs, so a check may rely on another
// page's members. The first failure ends the walk; an empty stack passes.
bool CStackedDlgOrFormView::ValidatePages()
{
    for (CStackedPage* p : m_pages)
        if (!UpdatePageData(p))
            return false;
    for (CStackedPage* p : m_pages)
        if (!p->ValidatePage())
            return false;
    return true;
}

bool CStackedDlgOrFormView::QueryPages()
{
    for (CStackedPage* p : m_pages)
        if (!p->QueryPage())
            return false;
    return true;
}

bool CStackedDlgOrFormView::CommitPages()
{
    for (CStackedPage* p : m_pages)
        if (!UpdatePageData(p))
            return false;
    // There is no rollback: when a page fails here, the pages before it have already committed.
    for (CStackedPage* p : m_pages)
        if (!p->CommitPage())
            return false;
    return true;
}

bool CStackedDlgOrFormView::QueryCurrentPage() { return m_pCurrentPage && m_pCurrentPage->QueryCurrent(); }

int CStackedDlgOrFormView::ShowPage(CStackedPage* pPage)
{
    if (!pPage || pPage == m_pCurrentPage)
        return 0;
    if (CStackedPage* pOld = m_pCurrentPage) {
        // Asked before anything is changed, so a refusal leaves the old page visible and current.
        if (!pOld->OnPageLeave(false))
            return 1;
        pOld->ShowWindow(SW_HIDE);
        pOld->m_bCurrent = FALSE;
        OnPageChanged(pOld, false);
    }
    PlacePage(pPage);
    pPage->ShowWindow(SW_SHOW);
    pPage->BringWindowToTop();
    pPage->Invalidate(TRUE);
    pPage->UpdateWindow();
    pPage->OnPageShown();
    pPage->m_bCurrent = TRUE;
    // Must precede SetPageDescription, which writes to the host's control only for the current
    // page.
    m_pCurrentPage = pPage;
    SetPageDescription(pPage, pPage->m_strDescription);
    OnPageChanged(pPage, true);
    return 0;
}

void CStackedDlgOrFormView::PlacePage(CStackedPage* pPage)
{
    if (!pPage || !pPage->m_hWnd || !m_pHost || !m_pHost->m_hWnd)
        return;
    HWND hPlaceholder = m_nPlaceholderId ? ::GetDlgItem(m_pHost->m_hWnd, m_nPlaceholderId) : nullptr;
    if (!hPlaceholder)
        return;
    CRect rc;
    ::GetWindowRect(hPlaceholder, &rc);
    // The page is a child of the host, so it needs client coordinates. With the host's client
    // origin at screen (250,150), a placeholder at (300,200) puts the page at (50,50).
    m_pHost->ScreenToClient(&rc);
    pPage->SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CStackedDlgOrFormView::DestroyPage(CStackedPage* pPage)
{
    if (!pPage || !pPage->m_bCreated)
        return;
    // Cleared first so that a nested call from the callbacks below returns at once. Both callbacks
    // run while the page's window still exists.
    pPage->m_bCreated = FALSE;
    pPage->OnPageLeave(true);
    pPage->OnPageDestroy();
    pPage->DestroyWindow();
    // The stack owns the page, so a page class must not delete itself when its window goes.
    delete pPage;
}

void CStackedDlgOrFormView::DestroyAllPages()
{
    std::vector<CStackedPage*> pages;
    // Emptying the member list first keeps callbacks from finding half-destroyed pages in it.
    pages.swap(m_pages);
    m_pCurrentPage = nullptr;
    for (CStackedPage* p : pages)
        DestroyPage(p);
}

void CStackedDlgOrFormView::DestroySparePages()
{
    std::vector<CStackedPage*> pages;
    pages.swap(m_sparePages);
    for (CStackedPage* p : pages)
        DestroyPage(p);
}

// ---- the stacked form view ---------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CStackedFormView, CKWFResizeableFormView)

CStackedFormView::CStackedFormView(int nPlaceholderId, UINT nIDTemplate, int nDescriptionId)
    : CKWFResizeableFormView(nIDTemplate, TRUE), CStackedDlgOrFormView(this, nPlaceholderId, nDescriptionId)
{
}

CStackedFormView::~CStackedFormView() = default;

void CStackedFormView::OnLayoutApplied()
{
    // A placeholder bound in the layout carries the current page with it.
    PlacePage(GetCurrentPage());
}

void CStackedFormView::OnInitialUpdate()
{
    CKWFResizeableFormView::OnInitialUpdate();
    if (m_nPlaceholderId) {
        // Pages lie over the placeholder, so it is hidden; PlacePage can still read its rectangle.
        if (HWND h = ::GetDlgItem(m_hWnd, m_nPlaceholderId))
            ::ShowWindow(h, SW_HIDE);
        ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    }
}

// Runs before the base handler, while the child windows still exist, so pages can read their
// controls in their leave and destroy callbacks.
void CStackedFormView::OnDestroy()
{
    DestroyAllPages();
    // Spare pages are children of the view as well: they go with it.
    DestroySparePages();
    CKWFResizeableFormView::OnDestroy();
}

// This entry routes WM_DESTROY to the page teardown; without it the pages would not be deleted
// with the view.
BEGIN_MESSAGE_MAP(CStackedFormView, CKWFResizeableFormView)
    ON_WM_DESTROY()
END_MESSAGE_MAP()
