/*
 * Carries numbers between dialog fields and the label: the rect of one object, and a count of
 * copies. The positioning dialog notes the object's rect when constructed, shows it in dialog
 * units and turns the fields back into model units on Preview or OK. Preview changes the object at
 * once, so Cancel has to write the first rect back. OK keeps either dialog open while a field
 * holds no whole number.
 */
#include "ViewDialogs.h"

#include "LabelTemplate.h"
#include "resource.h"

#include <cstdlib>

namespace {
// The edit's whole number within [lo, hi]; false when it is not a number.
bool ReadInt(CWnd* dlg, UINT id, int lo, int hi, int& value)
{
    CString s;
    dlg->GetDlgItemText(id, s);
    s.Trim();
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    // strtol stops at the first character it cannot use, so "12a" leaves end at the a and is
    // refused.
    if (s.IsEmpty() || !end || *end)
        return false;
    // A number out of range is pulled to the limit, not refused: 150 within 0..100 gives 100.
    value = v < lo ? lo : v > hi ? hi : int(v);
    return true;
}
}  // namespace

BEGIN_MESSAGE_MAP(CPositionDlg, CDialog)
    ON_BN_CLICKED(IDC_POS_PREVIEW, OnPreview)
END_MESSAGE_MAP()

CPositionDlg::CPositionDlg(CLabelObject* object, CWnd* view, CWnd* parent)
    : CDialog(IDD_POSITIONING, parent), m_object(object), m_view(view)
{
    if (m_object)
        m_object->GetRect(m_opened);
    m_rect = m_opened;
}

BOOL CPositionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemInt(IDC_POS_LEFT, ModelToDialogPos(m_opened.left), TRUE);
    SetDlgItemInt(IDC_POS_TOP, ModelToDialogPos(m_opened.top), TRUE);
    SetDlgItemInt(IDC_POS_WIDTH, ModelToDialogSize(m_opened.right - m_opened.left), TRUE);
    SetDlgItemInt(IDC_POS_HEIGHT, ModelToDialogSize(m_opened.bottom - m_opened.top), TRUE);
    CheckDlgButton(IDC_POS_KEEP, BST_UNCHECKED);
    return TRUE;
}

bool CPositionDlg::ReadRect()
{
    int left = 0, top = 0, width = 0, height = 0;
    // One unreadable field returns here, before m_rect and m_keep change.
    if (!ReadInt(this, IDC_POS_LEFT, -200, 2000, left) || !ReadInt(this, IDC_POS_TOP, -200, 2000, top) ||
        !ReadInt(this, IDC_POS_WIDTH, -200, 2000, width) || !ReadInt(this, IDC_POS_HEIGHT, -200, 2000, height))
        return false;
    // The far edges are converted as positions: left 100 and width 50 put the right edge at
    // DialogToModelPos(150).
    m_rect.SetRect(DialogToModelPos(left), DialogToModelPos(top), DialogToModelPos(left + width),
                   DialogToModelPos(top + height));
    m_keep = IsDlgButtonChecked(IDC_POS_KEEP) == BST_CHECKED;
    return true;
}

void CPositionDlg::Repaint()
{
    if (m_view && m_view->m_hWnd) {
        LabelRepaint(m_view);
        m_view->UpdateWindow();
    }
}

void CPositionDlg::OnPreview()
{
    if (!ReadRect() || !m_object)
        return;
    m_object->SetRect(m_rect);
    if (m_keep)
        m_object->FitProportions();
    Repaint();
}

void CPositionDlg::OnOK()
{
    if (!ReadRect())
        return;
    CDialog::OnOK();
}

void CPositionDlg::OnCancel()
{
    if (m_object)
        m_object->SetRect(m_opened);
    Repaint();
    CDialog::OnCancel();
}

CSerialPrintDlg::CSerialPrintDlg(CWnd* parent) : CDialog(IDD_SERIAL_PRINT, parent) {}

BOOL CSerialPrintDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemInt(IDC_SP_COPIES, UINT(m_copies), FALSE);
    return TRUE;
}

void CSerialPrintDlg::OnOK()
{
    if (!ReadInt(this, IDC_SP_COPIES, 0, 100, m_copies))
        return;
    CDialog::OnOK();
}
