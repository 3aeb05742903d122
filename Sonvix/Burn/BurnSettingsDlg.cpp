// The burn settings dialog (see BurnSettingsDlg.h).
#include "BurnSettingsDlg.h"

#include "BurnResource.h"
#include "KWFResource.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "KwfMediaLevelCtrl.h"
#include "OptavoDevices.h"
#include "SonvixApp.h"

namespace {

// Lets the user edit the burn page's choices together with two program-wide options. OnInitDialog
// copies the members into the controls, and OnOK copies them back, so leaving by Cancel keeps the
// old values. Choosing a writer runs OnWriterChanged, which refills the speed list from the
// drive's data and tells the meter, if there is one, which medium to show. The audio and data
// handlers switch the disc name fields and the meter. Buffer underrun protection and track pregap
// go to the profile and the application object.
const char kSource[] = "DlgQuorinCDBurnSettings";
constexpr UINT kAppIconId = 128;

}  // namespace

// The OK button has an id of its own instead of IDOK, so it needs an explicit entry to reach OnOK.
BEGIN_MESSAGE_MAP(CDlgQuorinCDBurnSettings, CKWFResizeableDialog)
    ON_CBN_SELCHANGE(IDC_BURN_WRITER, OnWriterChanged)
    ON_BN_CLICKED(IDC_BURN_AUDIO, OnAudio)
    ON_BN_CLICKED(IDC_BURN_DATA, OnData)
    ON_BN_CLICKED(IDC_BURNSET_OK, OnOK)
END_MESSAGE_MAP()

CDlgQuorinCDBurnSettings::CDlgQuorinCDBurnSettings(CWnd* pParent) : CKWFResizeableDialog(IDD_BURN_SETTINGS, pParent)
{
    // The image entry is listed as on the page; choosing its file is the page's business.
    m_doc.m_bImageIsTarget = true;
}

// Reads the leading digits and stops at the first other character: "12 s" gives 12, while an empty
// text or "-3" gives 0. The check after each digit keeps the int from overflowing: "123456" stops
// at 12345, and no result can exceed 99999.
int CDlgQuorinCDBurnSettings::ParsePregap(const CString& text)
{
    int value = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 9999)
            break;  // far beyond any pause a disc can take
    }
    return value;
}

// FromHandlePermanent returns only an object really attached to the window, whereas GetDlgItem may
// hand out a temporary CWnd that the cast would reject. The result is null until the data exchange
// has attached the chooser, so callers test it.
CKWFPhyDriveCombo* CDlgQuorinCDBurnSettings::WriterCombo() const
{
    CWnd* control = GetDlgItem(IDC_BURN_WRITER);
    return control ? dynamic_cast<CKWFPhyDriveCombo*>(CWnd::FromHandlePermanent(control->m_hWnd)) : nullptr;
}

void CDlgQuorinCDBurnSettings::DoDataExchange(CDataExchange* pDX)
{
    CKWFResizeableDialog::DoDataExchange(pDX);
    DDX_PhyDriveCombo(pDX, IDC_BURN_WRITER, &m_doc, Optavo::kRecorders, false, false, true);
}

BOOL CDlgQuorinCDBurnSettings::OnInitDialog()
{
    // 1. Layout; the bitmap caption when the skin has one.
    CKWFResizeableDialog::OnInitDialog();
    if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kAppIconId))) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    // The title is read before the bitmap caption is enabled and is then given to it, so the text
    // carries over.
    if (vm && vm->HasSkinnedDialogBackground()) {
        CString title;
        GetWindowText(title);
        if (SUCCEEDED(EnableBmpCaption(FALSE, FALSE, FALSE, TRUE, 0, nullptr, this, this, TRUE)))
            SetCaptionText(title);
    }
    // 2. Section labels.
    sonvix::StyleSectionLabel(m_targetLabel, this, IDC_BURN_TARGET_LABEL, 0);
    // The label in front of the two kinds stands on the dialog's own background: the header's
    // text style, without the header's band (a band that narrow reads as a dark bar).
    if (m_createLabel.SubclassDlgItem(IDC_BURNSET_CREATE_LABEL, this)) {
        m_createLabel.SetTransparent(true, false);
        m_createLabel.SetFontBold(true, false);
    }
    sonvix::StyleSectionLabel(m_writerLabel, this, IDC_BURN_WRITER_LABEL, 0);

    // 3. The writers and the skinned buttons (OK gets the usual OK look).
    m_speed.SubclassDlgItem(IDC_BURN_SPEED, this);
    UpdateData(FALSE);
    // Fills the speed list for the writer selected so far; m_speed has to be attached before this.
    OnWritersChanged(1);
    const UINT skin = vm ? vm->GetDialogBackgroundPngId() : IDP_KWF_PUSHBUTTON;
    m_ok.SubclassDlgItem(IDC_BURNSET_OK, this);
    m_ok.LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);
    // The Cancel button is optional in the template, so it is skinned only when present.
    if (GetDlgItem(IDCANCEL)) {
        m_cancel.SubclassDlgItem(IDCANCEL, this);
        m_cancel.LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);
    }

    // 4. The page's choices.
    CKWFPhyDriveCombo* combo = WriterCombo();
    // The saved index may no longer fit the drives now listed. With two entries, a saved 2 is out
    // of range and the chooser keeps its current selection.
    if (combo && m_nWriter >= 0 && m_nWriter < combo->GetCount())
        combo->SetCurSel(m_nWriter);
    UpdateData(TRUE);
    // SetCurSel sends no CBN_SELCHANGE, so the handler is called directly. It must run before the
    // saved speed is selected, because that index refers to the list of this writer.
    OnWriterChanged();
    if (m_nSpeed >= 0 && m_nSpeed < m_speed.GetCount())
        m_speed.SetCurSel(m_nSpeed);
    CheckDlgButton(IDC_BURN_EJECT, m_bEject ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BURN_AUDIO, m_bAudio ? BST_CHECKED : BST_UNCHECKED);
    // Checking a button from code does not raise its click handler, so the disc name fields are
    // hidden by this call.
    if (m_bAudio)
        OnAudio();
    CheckDlgButton(IDC_BURN_DATA, m_bData ? BST_CHECKED : BST_UNCHECKED);
    if (m_bData)
        OnWriterChanged();
    SetDlgItemText(IDC_BURN_DISCNAME, m_strDiscName);

    // 5. The program-wide options.
    CWinApp* app = AfxGetApp();
    // Without a stored value the protection is on and the pregap below is 2.
    CheckDlgButton(IDC_BURNSET_BUP, app && app->GetProfileInt("Settings", "BUP", 1) ? BST_CHECKED : BST_UNCHECKED);
    CString pregap;
    pregap.Format("%d", app ? static_cast<int>(app->GetProfileInt("Settings", "AudioCDTrackPregap", 2)) : 2);
    SetDlgItemText(IDC_BURNSET_PREGAP, pregap);

    for (int id : {IDC_BURN_TARGET_LABEL, IDC_BURNSET_CREATE_LABEL, IDC_BURN_WRITER_LABEL, IDC_BURN_WRITER})
        BindControlByFactors(id, 0, 0, 1, 0);
    BindControlByFactors(IDC_BURN_SPEED, 1, 0, 0, 0);
    for (int id : {IDC_BURNSET_OK, IDCANCEL})
        BindControlByFactors(id, 1, 1, 0, 0);
    return TRUE;
}

void CDlgQuorinCDBurnSettings::OnWritersChanged(int) { OnWriterChanged(); }

// Works from the chooser's current selection, not from the saved index, so it serves the user's
// change, a changed drive list and the dialog's setup alike.
void CDlgQuorinCDBurnSettings::OnWriterChanged()
{
    CKWFPhyDriveCombo* combo = WriterCombo();
    const int sel = combo ? combo->GetCurSel() : -1;
    if (sel < 0 || (combo->GetItemData(sel) & 0x80))
        return;  // no writer, or the image entry: nothing to list
    m_doc.m_nSelection = static_cast<DWORD>(combo->GetItemData(sel));
    const OptavoDeviceAddress address = UnpackDeviceAddress(m_doc.m_nSelection);
    DeviceInfo info;
    const HRESULT hr = Optavo::g_Devices.GetDeviceInfo(address, info);
    // A drive that gives no information is traced, and the speed list and meter stay as they were.
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, 153, hr);
        return;
    }
    const DWORD mediumType = Optavo::g_Devices.GetMediumType(address);
    sonvix::FillWriteSpeeds(m_speed, info, mediumType);
    // Audio uses kind 0 whatever disc is inserted; otherwise the kind follows from the medium type
    // in the drive.
    if (m_pMeter)
        m_pMeter->SetMediumKind(IsDlgButtonChecked(IDC_BURN_AUDIO) == BST_CHECKED ? 0 : sonvix::MediumKindOfType(mediumType),
                                TRUE);
}

void CDlgQuorinCDBurnSettings::OnAudio()
{
    for (int id : {IDC_BURN_DISCNAME_LABEL, IDC_BURN_DISCNAME})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    if (m_pMeter)
        m_pMeter->SetMediumKind(0, TRUE);
}

// Shows the name fields before the early return, so they appear even without a meter or a usable
// writer. The speed list is not refilled, since the writer has not changed.
void CDlgQuorinCDBurnSettings::OnData()
{
    for (int id : {IDC_BURN_DISCNAME_LABEL, IDC_BURN_DISCNAME})
        GetDlgItem(id)->ShowWindow(SW_SHOW);
    CKWFPhyDriveCombo* combo = WriterCombo();
    const int sel = combo ? combo->GetCurSel() : -1;
    // An empty speed list means that no writer has been read successfully, so the drive is not
    // asked for its medium.
    if (!m_pMeter || m_speed.GetCount() == 0 || sel < 0 || (combo->GetItemData(sel) & 0x80))
        return;
    const DWORD type = Optavo::g_Devices.GetMediumType(UnpackDeviceAddress(static_cast<DWORD>(combo->GetItemData(sel))));
    m_pMeter->SetMediumKind(sonvix::MediumKindOfType(type), TRUE);
}

void CDlgQuorinCDBurnSettings::OnOK()
{
    // 1. The page's choices.
    UpdateData(TRUE);
    CKWFPhyDriveCombo* combo = WriterCombo();
    // An index of -1 stands for no selection, and OnInitDialog skips it when the dialog is opened
    // with that value.
    m_nWriter = combo ? combo->GetCurSel() : -1;
    m_nSpeed = m_speed.GetCurSel();
    m_bAudio = IsDlgButtonChecked(IDC_BURN_AUDIO) == BST_CHECKED;
    m_bData = IsDlgButtonChecked(IDC_BURN_DATA) == BST_CHECKED;
    m_bEject = IsDlgButtonChecked(IDC_BURN_EJECT) == BST_CHECKED;
    GetDlgItemText(IDC_BURN_DISCNAME, m_strDiscName);
    // 2. - 3. The program-wide options, stored at once.
    const bool bup = IsDlgButtonChecked(IDC_BURNSET_BUP) == BST_CHECKED;
    CString text;
    GetDlgItemText(IDC_BURNSET_PREGAP, text);
    const int pregap = ParsePregap(text);
    // The profile keeps the values for the next opening of this dialog, which reads them from
    // there.
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileInt("Settings", "BUP", bup ? 1 : 0);
        app->WriteProfileInt("Settings", "AudioCDTrackPregap", pregap);
    }
    // The application object holds its own copies; updating them lets the running program use the
    // new values at once.
    if (CSonvixApp* app = GetSonvixApp()) {
        app->m_bBufferUnderrunProtection = bup;
        app->m_nTrackPregap = pregap;
    }
    // 4.
    EndDialog(IDOK);
}
