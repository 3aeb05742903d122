// Bitmap adjustment, serial number and text effects dialogs.
#include "ObjectDialogs.h"

#include "../resource.h"

#include <afxdlgs.h>

#include <cmath>
#include <cstring>

namespace {

// Runs three dialogs that edit the property record of a label object. Each keeps a working record,
// m_props, and the record it was opened with, m_opened. OK validates the fields through
// UpdateData, brings the result into m_props and, if an object was given, hands it over with
// SetProps and then Refresh; Cancel hands back the opening record in the same way. The view is
// then told to repaint through this function. Without an object, the caller takes the answer from
// m_props.
void Repaint(CWnd* view)
{
    LabelRepaint(view);
}

} // namespace

void FillFontCombo(CBCGFontComboBox& combo, LPCSTR face)
{
    combo.Setup();
    // Something should be selected, because FormatOfFontCombo leaves the face name empty when the
    // combo has no selected font.
    if (!combo.SelectFont(face))
        combo.SetCurSel(0);
}

CHARFORMAT2A FormatOfFontCombo(CBCGFontComboBox& combo, int size)
{
    CHARFORMAT2A cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET;
    // The height is in twips, 20 to a point, so size 72 gives 720, or 36 points. The dialogs
    // divide by 10 on opening, so 725 opens as 72 and is stored as 720.
    cf.yHeight = size * 10;
    if (const CBCGFontDesc* font = combo.GetSelFont()) {
        lstrcpynA(cf.szFaceName, font->m_strName, LF_FACESIZE);
        cf.bCharSet = font->m_nCharSet;
        cf.bPitchAndFamily = font->m_nPitchAndFamily;
    }
    return cf;
}

// ---- bitmap adjustment (196) --------------------------------------------------------------

CBitmapAdjustDlg::CBitmapAdjustDlg(const CObjectProps& props, CWnd* view, CLabelObject* object, CWnd* parent)
    : CDialog(IDD_BITMAP_ADJUST, parent), m_props(props), m_opened(props), m_view(view), m_object(object)
{
}

// The fields go straight into m_props, each range check directly after its field so that a failure
// puts the focus there. A failed check makes UpdateData return FALSE, and the callers then leave
// the object alone.
void CBitmapAdjustDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    CPictureAdjust& a = m_props.adjust;
    DDX_Text(pDX, IDC_ADJ_LEFT, a.cropLeft);
    DDV_MinMaxDouble(pDX, a.cropLeft, 0, 120);
    DDX_Text(pDX, IDC_ADJ_TOP, a.cropTop);
    DDV_MinMaxDouble(pDX, a.cropTop, 0, 120);
    DDX_Text(pDX, IDC_ADJ_RIGHT, a.cropRight);
    DDV_MinMaxDouble(pDX, a.cropRight, 0, 120);
    DDX_Text(pDX, IDC_ADJ_BOTTOM, a.cropBottom);
    DDV_MinMaxDouble(pDX, a.cropBottom, 0, 120);
    DDX_Check(pDX, IDC_ADJ_ROTATE90, a.rotate90);
    DDX_Check(pDX, IDC_ADJ_MIRROR_VERT, a.mirrorVertical);
    DDX_Check(pDX, IDC_ADJ_MIRROR_HORZ, a.mirrorHorizontal);
    DDX_Text(pDX, IDC_ADJ_BRIGHTNESS, a.brightness);
    DDV_MinMaxDouble(pDX, a.brightness, 0, 10);
}

BOOL CBitmapAdjustDlg::OnInitDialog()
{
    // Stored values outside the ranges start at the nearest allowed value.
    CPictureAdjust& a = m_props.adjust;
    a.cropLeft = SafeDouble(a.cropLeft, 0, 120, 0);
    a.cropTop = SafeDouble(a.cropTop, 0, 120, 0);
    a.cropRight = SafeDouble(a.cropRight, 0, 120, 0);
    a.cropBottom = SafeDouble(a.cropBottom, 0, 120, 0);
    a.brightness = SafeDouble(a.brightness, 0, 10, 1.0);
    // A check box takes 1 as checked and 2 as undetermined, so any nonzero stored value is reduced
    // to 1.
    a.rotate90 = a.rotate90 != 0;
    a.mirrorVertical = a.mirrorVertical != 0;
    a.mirrorHorizontal = a.mirrorHorizontal != 0;
    // The base class comes last here because it fills the controls from m_props, which must be in
    // range by then.
    return CDialog::OnInitDialog();
}

void CBitmapAdjustDlg::Apply()
{
    if (!m_object)
        return;
    // Starts from the object's current record and replaces the adjustment alone, so its other
    // properties stay as they are.
    CObjectProps p = m_object->props;
    p.adjust = m_props.adjust;
    m_object->SetProps(p);
    m_object->Refresh();
    Repaint(m_view);
}

// The object really changes here while the dialog stays open; OnCancel undoes it.
void CBitmapAdjustDlg::OnPreview()
{
    if (UpdateData(TRUE))
        Apply();
}

void CBitmapAdjustDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    Apply();
    EndDialog(IDOK);
}

void CBitmapAdjustDlg::OnCancel()
{
    if (m_object) {
        // Puts back the whole record given at construction, not just the adjustment, so that
        // record should be the object's own.
        m_object->SetProps(m_opened);
        m_object->Refresh();
    }
    Repaint(m_view);
    EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CBitmapAdjustDlg, CDialog)
    ON_COMMAND(IDC_ADJ_PREVIEW, OnPreview)
END_MESSAGE_MAP()

// ---- serial number (218) ------------------------------------------------------------------

CSerialNumberDlg::CSerialNumberDlg(const CObjectProps& props, CWnd* view, CLabelObject* object, CWnd* parent)
    : CDialog(IDD_SERIAL_NUMBER, parent), m_props(props), m_opened(props), m_view(view), m_object(object)
{
    // The value is a radio button index, so anything but 0 becomes 1.
    m_source = props.serialSource == 0 ? 0 : 1;
    m_start = props.serialStart < 0 ? 0 : props.serialStart;
    const LONG h = props.SafeCharFormat().yHeight / 10;
    // Capped to the range checked on OK: a height of 1500 gives 150 and opens as 120.
    m_size = h > 120 ? 120 : int(h);
}

void CSerialNumberDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SN_FONT, m_font);
    DDX_Radio(pDX, IDC_SN_FILE, m_source);
    DDX_Text(pDX, IDC_SN_START, m_start);
    // The upper limit is the largest int, so in effect only negative numbers are refused.
    DDV_MinMaxInt(pDX, m_start, 0, 2147483647);
    DDX_Text(pDX, IDC_SN_SIZE, m_size);
    DDV_MinMaxInt(pDX, m_size, 0, 120);
}

BOOL CSerialNumberDlg::OnInitDialog()
{
    // Must run first: its data exchange attaches m_font to the combo box, which FillFontCombo then
    // fills.
    CDialog::OnInitDialog();
    FillFontCombo(m_font, m_props.SafeCharFormat().szFaceName);
    if (CWnd* preview = GetDlgItem(IDC_SN_PREVIEW))
        preview->ShowWindow(SW_HIDE);
    return TRUE;
}

void CSerialNumberDlg::OnFilename()
{
    CFileDialog dlg(TRUE, nullptr, m_props.text, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "*.txt|*.txt||", this);
    // The path is kept in the record's text field and reaches the object only on OK. Cancelling
    // the file dialog keeps the earlier path.
    if (dlg.DoModal() == IDOK)
        m_props.text = dlg.GetPathName();
}

void CSerialNumberDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_props.charFormat = FormatOfFontCombo(m_font, m_size);
    m_props.serialStart = m_start;
    m_props.serialSource = m_source;
    if (m_object) {
        // Here the whole record replaces the object's, unlike the bitmap dialog, which merges one
        // part.
        m_object->SetProps(m_props);
        m_object->Refresh();
        Repaint(m_view);
    }
    EndDialog(IDOK);
}

void CSerialNumberDlg::OnCancel()
{
    if (m_object) {
        m_object->SetProps(m_opened);
        m_object->Refresh();
        Repaint(m_view);
    }
    EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CSerialNumberDlg, CDialog)
    ON_COMMAND(IDC_SN_FILENAME, OnFilename)
END_MESSAGE_MAP()

// ---- text effects (219) ---------------------------------------------------------------------

CTextEffectsDlg::CTextEffectsDlg(const CObjectProps& props, CWnd* view, CLabelObject* object, CWnd* parent)
    : CDialog(IDD_TEXT_EFFECTS, parent), m_props(props), m_opened(props), m_view(view), m_object(object)
{
    const LONG h = props.SafeCharFormat().yHeight / 10;
    // Kept within 1..720: a height of 5 divides to 0 and opens as 1, and 8000 gives 800 and opens
    // as 720.
    m_size = h < 1 ? 1 : h > 720 ? 720 : int(h);
    m_text = props.text.Left(100);
    m_radius = SafeDouble(props.radius, 40, 1200, 1100);
    m_angle = SafeDouble(props.rotationAngle, 0, 360, 0);
    m_type = props.effectType == 1 ? 1 : 0;
    m_quality = props.DrawQuality();
    // OK resizes the object as well, so the rect is remembered beside the record.
    if (object)
        m_openedRect = object->rect;
}

void CTextEffectsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TE_FONT, m_font);
    DDX_Text(pDX, IDC_TE_SIZE, m_size);
    DDV_MinMaxInt(pDX, m_size, 1, 720);
    DDX_Text(pDX, IDC_TE_TEXT, m_text);
    DDV_MaxChars(pDX, m_text, 100);
    DDX_Text(pDX, IDC_TE_RADIUS, m_radius);
    DDV_MinMaxDouble(pDX, m_radius, 40, 1200);
    DDX_Text(pDX, IDC_TE_ANGLE, m_angle);
    DDV_MinMaxDouble(pDX, m_angle, 0, 360);
    DDX_Radio(pDX, IDC_TE_ROUND, m_type);
    DDX_Radio(pDX, IDC_TE_HIGH, m_quality);
}

BOOL CTextEffectsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillFontCombo(m_font, m_props.SafeCharFormat().szFaceName);
    // Stops typing at 100 characters, the same limit that DoDataExchange checks and the
    // constructor cuts to.
    if (CWnd* text = GetDlgItem(IDC_TE_TEXT))
        text->SendMessage(EM_LIMITTEXT, 100, 0);
    return TRUE;
}

void CTextEffectsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Has to be read before m_props.radius is overwritten below. The wide bounds keep a stored
    // radius outside the dialog's 40..1200: 1500 opens as 1200, and OK then shrinks the rect by
    // 300 a side.
    const double oldRadius = SafeDouble(m_props.radius, -1e6, 1e6, 1100);
    m_props.charFormat = FormatOfFontCombo(m_font, m_size);
    m_props.effectType = m_type;
    m_props.effectQuality = m_quality;
    m_props.text = m_text;
    // These four have no controls; each OK sets them to these values, whatever the record held.
    m_props.ringInner = 0.8;
    m_props.ringOuter = 0.97;
    m_props.angleStart = 0;
    m_props.angleSpan = 6.28;
    m_props.radius = m_radius;
    m_props.rotationAngle = m_angle;
    if (m_object) {
        // The rect grows on each side by the change of radius; its centre stays.
        const LONG grow = LONG(std::lround(m_radius - oldRadius));
        CRect r = m_object->rect;
        // Going from radius 1100 to 1000 gives -100, so every side moves in by 100 and the rect
        // becomes 200 narrower and lower.
        r.InflateRect(grow, grow);
        m_object->SetRect(r);
        m_object->SetProps(m_props);
        // Refresh follows once both the rect and the record are new, so the object works from a
        // matching pair.
        m_object->Refresh();
        Repaint(m_view);
    }
    EndDialog(IDOK);
}

void CTextEffectsDlg::OnCancel()
{
    // m_openedRect was filled under this same condition, so it is used only when it holds the
    // object's rect.
    if (m_object) {
        m_object->SetRect(m_openedRect);
        m_object->SetProps(m_opened);
        m_object->Refresh();
        Repaint(m_view);
    }
    EndDialog(IDCANCEL);
}

// The map has no entries but must exist, as the class declares one; OK and Cancel arrive through
// CDialog's own map and its virtual handlers.
BEGIN_MESSAGE_MAP(CTextEffectsDlg, CDialog)
END_MESSAGE_MAP()
