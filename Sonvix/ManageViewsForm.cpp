// The "Ansicht" task page (see ManageViewsForm.h).
#include "ManageViewsForm.h"

#include <algorithm>

#include "PageStyle.h"
#include "PagesHost.h"
#include "ProjectTypeTable.h"
#include "SonvixResource.h"

namespace {

// Lets the user choose which tasks are shown and which one starts, and keeps both choices in the
// program's settings. The list and the start combo are filled once from the named tasks;
// ShowStoredState later copies the settings into the controls and Save copies them back. Rows are
// matched to tasks by their displayed name, combo entries by their item data. User changes enable
// Undo and Apply through SetChanged, while OnActivateView reloads on entering the page and saves
// on leaving it.
constexpr int kViewTask = 14;
// Room beside a column header's text (the header's margins on both sides).
constexpr int kHeaderTextMargin = 16;
// The start task setting, in the empty section beside "LastProjectType" and the hide keys,
// where the tasks pane reads it at start.
constexpr char kStartTaskKey[] = "StartWithProjectType";

// Named tasks in number order.
template <typename F>
void ForEachNamedTask(F f)
{
    // Numbers without a table entry or without a name are passed over, so the callback always gets
    // a name id other than 0.
    for (int type = 0; type < sonvix::kProjectTypeCount; ++type)
        if (const sonvix::ProjectTypeInfo* info = sonvix::FindProjectType(type); info && info->nameId)
            f(type, info->nameId);
}

CString TaskName(UINT nameId)
{
    // Also used for the column headers and the last-view entry. A string that cannot be loaded
    // gives an empty text.
    CString name;
    name.LoadString(nameId);
    return name;
}

// The row whose task name is `name`, or -1.
int FindRow(const CXListCtrl& list, const CString& name)
{
    // Rows do not store their task number, so the text is the only link; of two equal names the
    // first row would win.
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(0, row) == name)
            return row;
    return -1;
}

} // namespace

IMPLEMENT_DYNAMIC(CManageViewsForm, CVixFormView)

BEGIN_MESSAGE_MAP(CManageViewsForm, CVixFormView)
    ON_BN_CLICKED(IDC_PAGE_DEFAULTS, OnDefaults)
    ON_BN_CLICKED(IDC_PAGE_UNDO, OnUndo)
    ON_BN_CLICKED(IDC_PAGE_APPLY, OnApply)
    ON_CBN_SELCHANGE(IDC_VIEWS_START, OnStartChanged)
    ON_REGISTERED_MESSAGE(WM_XLISTCTRL_CHECKBOX_CLICKED, OnCheckboxClicked)
END_MESSAGE_MAP()

void CManageViewsForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VIEWS_LABEL_MENU, m_labelMenu);
    DDX_Control(pDX, IDC_VIEWS_LABEL_START, m_labelStart);
    DDX_Control(pDX, IDC_VIEWS_LIST, m_list);
    DDX_Control(pDX, IDC_PAGE_DEFAULTS, m_defaultsButton);
    DDX_Control(pDX, IDC_PAGE_UNDO, m_undoButton);
    DDX_Control(pDX, IDC_PAGE_APPLY, m_applyButton);
}

void CManageViewsForm::OnInitialUpdate()
{
    // Must run first: the form view binds the member controls through DoDataExchange here, and the
    // styling and the list calls below need them bound.
    CVixFormView::OnInitialUpdate();
    sonvix::StyleSectionLabel(m_labelMenu, IDP_ICON_VIEWS_MENU);
    sonvix::StyleSectionLabel(m_labelStart, IDP_ICON_VIEWS_START);
    for (CKWFSkinButton* b : {&m_defaultsButton, &m_undoButton, &m_applyButton})
        sonvix::SkinPageButton(*b);

    const bool help = sonvix::PageHelpFileExists();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, TaskName(IDS_COLUMN_FUNCTION), LVCFMT_LEFT, 200);
    // 60 pixels, or wider when the header's text needs more.
    const CString show = TaskName(IDS_COLUMN_SHOW);
    // The header text is measured in the list's own font. A width of 50 gives 50 + 16 = 66 pixels;
    // a width of 30 gives 46, so the minimum of 60 applies.
    const int textWidth = int(m_list.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(LPCSTR(show))));
    m_list.InsertColumn(1, show, LVCFMT_LEFT, std::max(60, textWidth + kHeaderTextMargin));
    ForEachNamedTask([&](int type, UINT nameId) {
        if (type == kViewTask || (type == sonvix::kHelpTask && !help))
            return;
        const int row = m_list.InsertItem(m_list.GetItemCount(), TaskName(nameId));
        // The setting says "hidden" while the box says "shown", so the value is reversed here, and
        // again in Save.
        if (row >= 0)
            m_list.SetCheckbox(1, row, sonvix::PageTaskHidden(type) ? 0 : 1);
    });

    if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_VIEWS_START))) {
        const int last = combo->AddString(TaskName(IDS_LAST_VIEW));
        // Item data is set at the index AddString returned, so the pairing of entry and task holds
        // even if the combo sorts its entries. Unlike the list, the combo also offers kViewTask.
        combo->SetItemData(last, static_cast<DWORD_PTR>(-1));
        ForEachNamedTask([&](int type, UINT nameId) {
            if (type == sonvix::kHelpTask && !help)
                return;
            const int i = combo->AddString(TaskName(nameId));
            combo->SetItemData(i, static_cast<DWORD_PTR>(type));
        });
    }
    // The setting is stored one higher than the item data, so a missing value, read as 0, becomes
    // -1 and selects the last-view entry; a stored 6 selects task 5.
    if (CWinApp* app = AfxGetApp())
        SelectStartEntry(static_cast<int>(app->GetProfileInt("", kStartTaskKey, 0)) - 1);

    BindControlByFactors(IDC_VIEWS_LABEL_MENU, 0, 0, 1, 0);
    BindControlByFactors(IDC_VIEWS_LABEL_START, 0, 0, 1, 0);
    BindControlByFactors(IDC_VIEWS_LABEL_START, 0, 1, 0, 0);
    BindControlByFactors(IDC_VIEWS_LIST, 0, 0, 1, 1);
    BindControlByFactors(IDC_VIEWS_START, 0, 1, 1, 0);
    for (int id : {IDC_PAGE_DEFAULTS, IDC_PAGE_UNDO, IDC_PAGE_APPLY})
        BindControlByFactors(id, 1, 1, 0, 0);
    SetChanged(false);
}

// Selects the combo entry whose item data is `itemData` ("<Letzte Ansicht>" is -1); none
// when there is no such entry.
void CManageViewsForm::SelectStartEntry(int itemData)
{
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_VIEWS_START));
    if (!combo)
        return;
    int found = CB_ERR;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(combo->GetItemData(i)) == itemData) {
            found = i;
            break;
        }
    // CB_ERR clears the selection. That happens when the stored task has no entry, such as help
    // without a help file; Save then leaves the stored start task alone.
    combo->SetCurSel(found);
}

void CManageViewsForm::ShowStoredState()
{
    // Tasks without a row are skipped, so this works with whatever rows OnInitialUpdate created.
    ForEachNamedTask([&](int type, UINT nameId) {
        const int row = FindRow(m_list, TaskName(nameId));
        if (row >= 0)
            m_list.SetCheckbox(1, row, sonvix::PageTaskHidden(type) ? 0 : 1);
    });
    if (CWinApp* app = AfxGetApp())
        SelectStartEntry(static_cast<int>(app->GetProfileInt("", kStartTaskKey, 0)) - 1);
}

void CManageViewsForm::Save()
{
    ForEachNamedTask([&](int type, UINT nameId) {
        // This task has no row and so no box to read; its hidden state is never written from here.
        if (type == kViewTask)
            return;
        const int row = FindRow(m_list, TaskName(nameId));
        if (row < 0)
            return;  // a task without a row (help without a help file) keeps its key
        sonvix::PageSetTaskHidden(type, m_list.GetCheckbox(1, row) == 0);
    });
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_VIEWS_START));
    const int i = combo ? combo->GetCurSel() : CB_ERR;
    // Written one higher than the item data: the last-view entry (-1) is stored as 0, task 0 as 1.
    if (i != CB_ERR)
        if (CWinApp* app = AfxGetApp())
            app->WriteProfileInt("", kStartTaskKey, static_cast<int>(combo->GetItemData(i)) + 1);
}

void CManageViewsForm::SetChanged(bool changed)
{
    m_bChanged = changed;
    // Defaults stays enabled throughout; only Undo and Apply depend on there being a change.
    for (int id : {IDC_PAGE_UNDO, IDC_PAGE_APPLY})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(changed);
}

void CManageViewsForm::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CVixFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // The framework passes the same view twice when only the frame is activated or deactivated.
    // Reloading then would discard changes the user has not applied yet.
    if (pActivateView && pActivateView == pDeactiveView)
        return;  // the frame came back to the front: no page change
    // Leaving saves whatever the controls show, whether or not Apply was used, and does not call
    // rebuildTasks.
    if (bActivate) {
        ShowStoredState();
        SetChanged(false);
    } else {
        Save();  // the pane follows at its next rebuild
    }
}

void CManageViewsForm::OnDefaults()
{
    // Changes only the controls; the settings follow with Apply or when the page is left, and Undo
    // can still bring the stored state back.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetCheckbox(1, row, 1);
    SelectStartEntry(-1);
    SetChanged(true);
}

void CManageViewsForm::OnUndo()
{
    ShowStoredState();
    SetChanged(false);
}

void CManageViewsForm::OnApply()
{
    // Save comes first, so the rebuild works from the new settings. The callback is optional;
    // without it the values are still stored.
    Save();
    if (sonvix::ProgramPagesHost().rebuildTasks)
        sonvix::ProgramPagesHost().rebuildTasks();
    SetChanged(false);
}

void CManageViewsForm::OnStartChanged()
{
    // Windows sends this notification only for a choice by the user, not for SetCurSel, so
    // SelectStartEntry does not mark the page as changed.
    SetChanged(true);
}

LRESULT CManageViewsForm::OnCheckboxClicked(WPARAM, LPARAM)
{
    SetChanged(true);
    return 0;
}
