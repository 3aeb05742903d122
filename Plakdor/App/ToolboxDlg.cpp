/*
 * The toolbox keeps one record, m_props, that its controls and its host both work on. A click or a
 * combo change alters the record, and Apply reads the combos, stamps the link and hands a copy to
 * the host; in the other direction ShowProps takes a record and sets the controls from it.
 * Picture, text effect and serial number first ask in a dialog, then send their record by the same
 * route. Without a host the controls still work, but nothing is passed on.
 */
#include "ToolboxDlg.h"

#include <afxdlgs.h>

#include "ObjectDialogs.h"
#include "PictureObject.h"
#include "resource.h"

namespace {

// The tool buttons with their pictures and tools (-1: the button opens a dialog first).
struct ToolButtonDef {
    UINT id;
    UINT bitmap;
    int tool;
};
// OnInitDialog pairs this table with m_images by index and counts to 8 itself, so a new tool means
// changing both.
constexpr ToolButtonDef kTools[8] = {
    {IDC_TB_RECT, IDB_TOOL_RECT, kToolRect},
    {IDC_TB_ELLIPSE, IDB_TOOL_ELLIPSE, kToolEllipse},
    {IDC_TB_LINE, IDB_TOOL_LINE, kToolLine},
    {IDC_TB_RICHTEXT, IDB_TOOL_RICHTEXT, kToolRichText},
    {IDC_TB_SELECT, IDB_TOOL_SELECT, kToolSelect},
    {IDC_TB_TEXTEFFECT, IDB_TOOL_TEXTEFFECT, -1},
    {IDC_TB_PICTURE, IDB_TOOL_PICTURE, -1},
    {IDC_TB_SERIAL, IDB_TOOL_SERIAL, -1},
};
// The position in these two lists is the number stored as linePattern or fillStyle, so reordering
// them changes what existing numbers mean.
constexpr UINT kPatternStrings[] = {IDS_PATTERN_NORMAL, IDS_PATTERN_DASHED, IDS_PATTERN_DOTTED, IDS_PATTERN_DASHDOT};
constexpr UINT kStyleStrings[] = {IDS_FILL_SOLID, IDS_FILL_NONE, IDS_FILL_DIAGONAL, IDS_FILL_CROSSED,
                                  IDS_FILL_DIAGCROSSED};
// Where the colour dialog starts, whatever the current colour.
constexpr COLORREF kColourDialogStart = RGB(0x64, 0x64, 0x64);

}  // namespace

BEGIN_MESSAGE_MAP(CToolboxDlg, CBCGDialog)
    ON_COMMAND_RANGE(IDC_TB_RECT, IDC_TB_RICHTEXT, OnTool)  // 1044, 1045
    ON_COMMAND_RANGE(IDC_TB_ELLIPSE, IDC_TB_SELECT, OnTool)  // 1046, 1047
    ON_COMMAND_RANGE(IDC_TB_LINE, IDC_TB_LINE, OnTool)
    ON_BN_CLICKED(IDC_TB_LINECOLOR, OnLineColor)
    ON_BN_CLICKED(IDC_TB_FILLCOLOR, OnFillColor)
    ON_CBN_SELCHANGE(IDC_TB_THICKNESS, OnThickness)
    ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_TB_STYLE, IDC_TB_STYLE, OnComboChange)
    ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_TB_PATTERN, IDC_TB_PATTERN, OnComboChange)
    ON_CONTROL_RANGE(CBN_EDITCHANGE, IDC_TB_THICKNESS, IDC_TB_THICKNESS, OnComboChange)
    ON_CONTROL_RANGE(CBN_EDITCHANGE, IDC_TB_PATTERN, IDC_TB_PATTERN, OnComboChange)
    ON_CONTROL_RANGE(CBN_EDITCHANGE, IDC_TB_STYLE, IDC_TB_STYLE, OnComboChange)
    ON_BN_CLICKED(IDC_TB_PICTURE, OnPicture)
    ON_BN_CLICKED(IDC_TB_TEXTEFFECT, OnTextEffect)
    ON_BN_CLICKED(IDC_TB_SERIAL, OnSerial)
END_MESSAGE_MAP()

CToolboxDlg::CToolboxDlg() : CBCGDialog(IDD_TOOLBOX) {}

BOOL CToolboxDlg::Create(CWnd* pParent, IToolboxHost* host, int nShow)
{
    m_host = host;
    if (!CDialog::Create(IDD_TOOLBOX, pParent))
        return FALSE;
    ShowWindow(nShow);
    return TRUE;
}

void CToolboxDlg::PostNcDestroy()
{
    CBCGDialog::PostNcDestroy();
    // This is the last call for the window, so nothing may touch the object afterwards. With
    // m_autoDelete set the dialog must have been allocated with new.
    if (m_autoDelete)
        delete this;
}

BOOL CToolboxDlg::OnInitDialog()
{
    CBCGDialog::OnInitDialog();
    for (int i = 0; i < 8; ++i) {
        // The button only borrows the bitmap, so m_images has to keep it for as long as the button
        // shows it. A picture that fails to load leaves its button without one.
        if (m_images[i].LoadBitmap(kTools[i].bitmap))
            SendDlgItemMessage(kTools[i].id, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)m_images[i].GetSafeHandle());
    }
    // The colour buttons are attached before ShowProps, which sets their face colours.
    m_lineColor.SubclassDlgItem(IDC_TB_LINECOLOR, this);
    m_fillColor.SubclassDlgItem(IDC_TB_FILLCOLOR, this);
    CComboBox* thickness = static_cast<CComboBox*>(GetDlgItem(IDC_TB_THICKNESS));
    for (const char* t : {"1", "2", "3", "4", "5"})
        thickness->AddString(t);
    CString s;
    for (UINT id : kPatternStrings) {
        s.LoadString(id);
        SendDlgItemMessage(IDC_TB_PATTERN, CB_ADDSTRING, 0, (LPARAM)s.GetString());
    }
    for (UINT id : kStyleStrings) {
        s.LoadString(id);
        SendDlgItemMessage(IDC_TB_STYLE, CB_ADDSTRING, 0, (LPARAM)s.GetString());
    }
    // The new record's values.
    ShowProps(m_props);
    return TRUE;
}

UINT CToolboxDlg::ToolButton(int tool)
{
    for (const ToolButtonDef& d : kTools)
        if (d.tool >= 0 && d.tool == tool)
            return d.id;
    return 0;
}

void CToolboxDlg::PressTool(int tool)
{
    const UINT pressed = ToolButton(tool);
    for (const ToolButtonDef& d : kTools)
        CheckDlgButton(d.id, d.id == pressed ? BST_CHECKED : BST_UNCHECKED);
}

void CToolboxDlg::ShowProps(const CObjectProps& props)
{
    m_props = props;
    if (!m_hWnd)
        return;
    // Nothing here calls Apply, and CB_SETCURSEL sends no change notification, so showing a record
    // doesn't send it back to the host.
    PressTool(m_props.tool);
    m_lineColor.SetFaceColor(m_props.lineColour);
    m_fillColor.SetFaceColor(m_props.fillColour);
    // The entries run from 1 to 5, so thickness 3 selects index 2. A thickness of 6 has no entry:
    // the combo shows no choice, and ReadCombos later leaves the 6 in place.
    SendDlgItemMessage(IDC_TB_THICKNESS, CB_SETCURSEL, (WPARAM)(m_props.lineThickness - 1));
    SendDlgItemMessage(IDC_TB_PATTERN, CB_SETCURSEL, (WPARAM)m_props.linePattern);
    SendDlgItemMessage(IDC_TB_STYLE, CB_SETCURSEL, (WPARAM)m_props.fillStyle);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CToolboxDlg::ReadCombos()
{
    // A combo with no item chosen (text typed into its field) leaves its value as it was.
    const int thickness = (int)SendDlgItemMessage(IDC_TB_THICKNESS, CB_GETCURSEL);
    const int pattern = (int)SendDlgItemMessage(IDC_TB_PATTERN, CB_GETCURSEL);
    const int style = (int)SendDlgItemMessage(IDC_TB_STYLE, CB_GETCURSEL);
    if (thickness >= 0)
        m_props.lineThickness = thickness + 1;
    if (pattern >= 0)
        m_props.linePattern = pattern;
    if (style >= 0)
        m_props.fillStyle = style;
}

// Without a window it returns false and leaves props untouched.
bool CToolboxDlg::CurrentProps(CObjectProps& props)
{
    if (!m_hWnd)
        return false;
    ReadCombos();
    props = m_props;
    return true;
}

void CToolboxDlg::Apply()
{
    if (m_hWnd)
        ReadCombos();
    m_props.toolboxLink = m_link;
    if (m_host) {
        // The host gets a copy, so a call back into ShowProps would not change the record it is
        // still reading.
        const CObjectProps copy = m_props;
        m_host->ApplyProps(copy);
    }
}

void CToolboxDlg::OnTool(UINT id)
{
    // Buttons that open a dialog have -1 here and are skipped; they have their own click handlers.
    for (const ToolButtonDef& d : kTools)
        if (d.id == id && d.tool >= 0) {
            PressTool(d.tool);
            m_props.tool = d.tool;
            Apply();
            return;
        }
}

bool CToolboxDlg::ChooseColour(COLORREF& colour, CBCGButton& button)
{
    // A cancelled dialog leaves both the colour and the button as they were. On OK the colour is
    // written straight into m_props through the reference, ready for Apply.
    CBCGColorDialog dlg(kColourDialogStart, 0, this);
    if (dlg.DoModal() != IDOK)
        return false;
    colour = dlg.GetColor();
    button.SetFaceColor(colour);
    return true;
}

void CToolboxDlg::OnLineColor()
{
    if (ChooseColour(m_props.lineColour, m_lineColor))
        Apply();
}

void CToolboxDlg::OnFillColor()
{
    if (ChooseColour(m_props.fillColour, m_fillColor))
        Apply();
}

void CToolboxDlg::OnThickness()
{
    const int sel = (int)SendDlgItemMessage(IDC_TB_THICKNESS, CB_GETCURSEL);
    if (sel >= 0)
        m_props.lineThickness = sel + 1;
    Apply();
}

void CToolboxDlg::OnComboChange(UINT) { Apply(); }

void CToolboxDlg::OnPicture()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kPictureFileFilter, this);
    if (dlg.DoModal() != IDOK)
        return;
    // No tool button stays pressed while the picture is placed. The file's path travels in the
    // text field, and an extension of no known kind leaves pictureKind as it was.
    PressTool(-1);
    m_props.tool = kToolPicture;
    m_props.text = dlg.GetPathName();
    if (const int kind = PictureKindOfExtension(dlg.GetFileExt()); kind >= 0)
        m_props.pictureKind = kind;
    // The selection is dropped before Apply, so the picture's record reaches the host with nothing
    // selected.
    if (m_host)
        m_host->DropSelection();
    Apply();
    // The host learns the properties only through Apply, so the creation has to follow it.
    // Afterwards the second Apply tells the host that the select tool is back.
    if (m_host)
        m_host->CreateInMiddle(true);
    m_props.tool = kToolSelect;
    PressTool(kToolSelect);
    Apply();
}

void CToolboxDlg::OnTextEffect()
{
    CTextEffectsDlg dlg(CObjectProps(), nullptr, nullptr, this);
    if (dlg.DoModal() != IDOK)
        return;
    PressTool(-1);
    // The dialog's record replaces the old one completely, but Apply then reads the combos over
    // it: thickness, pattern and fill style come from the toolbox wherever an entry is chosen.
    m_props = dlg.m_props;
    m_props.tool = kToolTextEffect;
    Apply();
    if (m_host)
        m_host->CreateInMiddle(false);
    m_props.tool = kToolSelect;
    PressTool(kToolSelect);
    Apply();
}

void CToolboxDlg::OnSerial()
{
    CSerialNumberDlg dlg(CObjectProps(), nullptr, nullptr, this);
    if (dlg.DoModal() != IDOK)
        return;
    PressTool(-1);
    m_props = dlg.m_props;
    // Unlike the picture and the text effect, nothing is created here and the tool isn't set back:
    // the serial tool stays current until another is chosen.
    m_props.tool = kToolSerial;
    Apply();
}
