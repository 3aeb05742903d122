// The conversion settings dialog (see ConvertSettingsDlg.h).
#include "ConvertSettingsDlg.h"

#include <comdef.h>

#include "ConvertRates.h"
#include "ConvertResource.h"
#include "KWFVisualManager.h"
#include "SonvixResource.h"
#include "VAVHelper.h"
#include "VixFormView.h"

namespace {
// Runs the format dialog around one number, m_nFormat, which is both the index into this table and
// the index of the checked radio button. A radio click goes through OnFormatClicked to
// ChangeFormat, which refills the channel list, shows the controls the format uses and moves
// values through DoDataExchange. The channel list doubles as the WMA profile list. The caller gets
// list positions back in m_selections on OK only, while m_nFormat changes with the clicks and so
// outlasts a cancel.
constexpr int kFormatRadios[] = {IDC_CONV_FORMAT_MP2, IDC_CONV_FORMAT_MP3, IDC_CONV_FORMAT_OGG, IDC_CONV_FORMAT_WAV,
                                 IDC_CONV_FORMAT_WMA};
} // namespace

BEGIN_MESSAGE_MAP(CDlgQuorinConvSettings, CKWFResizeableDialog)
    ON_COMMAND_RANGE(IDC_CONV_FORMAT_MP3, IDC_CONV_FORMAT_WMA, OnFormatClicked)
END_MESSAGE_MAP()

CDlgQuorinConvSettings::CDlgQuorinConvSettings(CWnd* pParent) : CKWFResizeableDialog(IDD_CONVERT_SETTINGS, pParent) {}

// Gives back the one reference the dialog owns, so whoever sets m_pFormatObject must hand over a
// reference of its own.
CDlgQuorinConvSettings::~CDlgQuorinConvSettings()
{
    if (m_pFormatObject)
        m_pFormatObject->Release();
}

BOOL CDlgQuorinConvSettings::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    CString title;
    GetWindowText(title);
    if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance()) {
        if (vm->HasSkinnedDialogBackground()) {
            EnableBmpCaption(FALSE, FALSE, FALSE, TRUE, 0, nullptr, this, this, TRUE);
            SetCaptionText(title);
        }
    }
    if (m_formatLabel.SubclassDlgItem(IDC_CONV_FORMAT_LABEL, this)) {
        const sonvix::FormLook& look = sonvix::ProgramFormLook();
        m_formatLabel.SetTransparent(true, false);
        m_formatLabel.SetFontBold(true, false);
        m_formatLabel.SetTextColors(look.headerTextColor, COLORREF(-1), COLORREF(-1));
        m_formatLabel.SetGradientBackground(2, look.labelBandColor, 0x00FFFFFF, look.labelBandHeight, 0);
        m_formatLabel.SetIconSpacing(2, false);
    }
    for (int id : {IDC_CONV_QUALITY_SPIN, IDC_CONV_QUALITY, IDC_CONV_QUALITY_LABEL})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    // The lists need their windows and entries before ChangeFormat can select in them. It gets
    // false because they still stand at their first entries, and reading those would overwrite the
    // member values.
    convertrates::SetUpFormatLists(*this, m_channelsCombo, m_rateCombo, m_bitrateCombo, m_minCombo, m_maxCombo);
    ChangeFormat(m_nFormat, false);
    CComboBox* lists[] = {&m_channelsCombo, &m_rateCombo, &m_bitrateCombo, &m_minCombo, &m_maxCombo};
    // Comes after ChangeFormat, which refills the channel list and selects by the member values;
    // the passed positions must win. The order of the lists must match the one in OnOK.
    for (int i = 0; i < 5; ++i)
        lists[i]->SetCurSel(m_selections[i]);
    // The program has no image strip of its own for this button: it takes the push-button skin.
    if (m_ok.SubclassDlgItem(IDOK, this)) {
        if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance())
            m_ok.LoadImages(0, vm->GetDialogBackgroundPngId(), CKWFSkinButton::PLACE_NINEGRID);
    }
    BindControlByFactors(IDOK, 1, 1, 0, 0);
    BindControlByFactors(IDC_CONV_FORMAT_LABEL, 0, 0, 1, 0);
    for (int id : {IDC_CONV_CHANNELS, IDC_CONV_RATE, IDC_CONV_BITRATE, IDC_CONV_MIN, IDC_CONV_MAX})
        BindControlByFactors(id, 0, 0, 1, 0);
    return TRUE;
}

void CDlgQuorinConvSettings::DoDataExchange(CDataExchange* pDX)
{
    CKWFResizeableDialog::DoDataExchange(pDX);
    // DDX_Radio counts the buttons of the group in the dialog's order, so that order has to match
    // kFormatRadios.
    DDX_Radio(pDX, IDC_CONV_FORMAT_MP2, m_nFormat);
    // An exchange can run before OnInitDialog has attached the lists; until then only the radio
    // buttons take part.
    if (!m_channelsCombo.m_hWnd)
        return;
    if (pDX->m_bSaveAndValidate) {
        const int sel = m_channelsCombo.GetCurSel();
        // List positions start at 0, the stored numbers at 1: entry 1 (stereo) is stored as 2.
        // With nothing selected the old number stays.
        if (sel != CB_ERR) {
            if (m_nFormat == 4)
                m_nWmaProfile = sel + 1;
            else
                m_nChannels = sel + 1;
        }
        m_nSampleRate = convertrates::ReadSampleRate(m_rateCombo, m_nChannels == 2);
        m_nBitrate = convertrates::ReadBitrate(m_bitrateCombo);
        m_nMinBitrate = convertrates::ReadBitrate(m_minCombo);
        m_nMaxBitrate = convertrates::ReadBitrate(m_maxCombo);
    } else {
        m_channelsCombo.SetCurSel(m_nFormat == 4 ? m_nWmaProfile - 1 : m_nChannels - 1);
        // A value without an entry leaves that list's selection as it is. A minimum or maximum of
        // 0 selects the entry for none.
        convertrates::SelectByValue(m_rateCombo, m_nSampleRate);
        convertrates::SelectByValue(m_bitrateCombo, m_nBitrate);
        convertrates::SelectByValue(m_minCombo, m_nMinBitrate);
        convertrates::SelectByValue(m_maxCombo, m_nMaxBitrate);
    }
}

// Switches the dialog to a format: optionally saves the lists, rebuilds the channel list, sets
// visibility, then writes the members back to the controls.
void CDlgQuorinConvSettings::ChangeFormat(int format, bool exchangeFirst)
{
    // Saves rate and bitrates as now chosen; otherwise the UpdateData(FALSE) at the end would put
    // those lists back to older values.
    if (exchangeFirst)
        UpdateData(TRUE);
    m_nFormat = format;
    auto show = [this](std::initializer_list<int> ids, bool visible) {
        for (int id : ids)
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    if (format == 4) {
        SetDlgItemText(IDC_CONV_CHANNELS_LABEL, m_strProfileLabel);
        m_channelsCombo.ResetContent();
        if (m_pFormatObject) {
            try {
                // A name can be read only for the object's current profile, so each one is set in
                // turn. Profile n becomes entry n - 1, which DoDataExchange relies on. A
                // _com_error ends the loop and keeps the names added so far.
                for (long n = 1; n <= 50; ++n) {
                    VAVHelper::Call(m_pFormatObject, VAV_FMT_WMA_PROFILE, n);
                    BSTR name = nullptr;
                    VAVHelper::Call(m_pFormatObject, VAV_FMT_NAME, &name);
                    m_channelsCombo.AddString(CString(name));
                    ::SysFreeString(name);
                }
                // The loop leaves the object at profile 50, so the chosen one is set again.
                VAVHelper::Call(m_pFormatObject, VAV_FMT_WMA_PROFILE, long(m_nWmaProfile));
            } catch (const _com_error&) {
            }
        }
        show({IDC_CONV_RATE_LABEL, IDC_CONV_RATE, IDC_CONV_BITRATE_LABEL, IDC_CONV_BITRATE, IDC_CONV_MIN_LABEL,
              IDC_CONV_MIN, IDC_CONV_MAX_LABEL, IDC_CONV_MAX, IDC_CONV_QUALITY_LABEL},
             false);
    } else {
        m_channelsCombo.ResetContent();
        for (UINT id : {UINT(IDS_MONO), UINT(IDS_STEREO), UINT(IDS_CONV_JOINT_STEREO)}) {
            // Joint stereo is offered for MP2 (0) only. It must stay last, because the break ends
            // the list and positions map to channel numbers.
            if (id == IDS_CONV_JOINT_STEREO && format != 0)
                break;
            CString text;
            text.LoadString(id);
            m_channelsCombo.AddString(text);
        }
        SetDlgItemText(IDC_CONV_CHANNELS_LABEL, m_strChannelsLabel);
        show({IDC_CONV_RATE_LABEL, IDC_CONV_RATE}, true);
        // WAV (3) has no bitrate, and only Ogg Vorbis (2) shows the minimum and maximum.
        show({IDC_CONV_BITRATE_LABEL, IDC_CONV_BITRATE}, format != 3);
        show({IDC_CONV_MIN_LABEL, IDC_CONV_MIN, IDC_CONV_MAX_LABEL, IDC_CONV_MAX}, format == 2);
        if (format != 2)
            show({IDC_CONV_QUALITY_LABEL}, false);
    }
    show({IDC_CONV_QUALITY, IDC_CONV_QUALITY_SPIN}, false);
    // Must follow the refill, since ResetContent has dropped the channel list's selection.
    UpdateData(FALSE);
    // Labels have changed and controls have come or gone, so the background and the children are
    // all painted anew.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

void CDlgQuorinConvSettings::OnFormatClicked(UINT id)
{
    // The position of the clicked ID in the table is the format number, so WMA gives 4; an ID not
    // in the table does nothing.
    for (int i = 0; i < 5; ++i)
        if (kFormatRadios[i] == int(id))
            ChangeFormat(i, true);
}

void CDlgQuorinConvSettings::OnOK()
{
    UpdateData(TRUE);
    CComboBox* lists[] = {&m_channelsCombo, &m_rateCombo, &m_bitrateCombo, &m_minCombo, &m_maxCombo};
    // Positions are stored for hidden lists too, and a list without a selection stores CB_ERR
    // (-1).
    for (int i = 0; i < 5; ++i)
        m_selections[i] = lists[i]->GetCurSel();
    EndDialog(IDOK);
}
