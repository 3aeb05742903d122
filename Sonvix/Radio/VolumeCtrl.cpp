// The radio form's volume slider (see VolumeCtrl.h).
#include "VolumeCtrl.h"

#include "KWFUxTheme.h"
#include "RadioCommon.h"

// Scroll and custom draw notifications go to the parent window first; the reflect entries bring
// them back here, so the form needs no code for the slider.
BEGIN_MESSAGE_MAP(CVolumeCtrl, CSliderCtrl)
    ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, OnCustomDraw)
    ON_WM_HSCROLL_REFLECT()
    ON_WM_VSCROLL_REFLECT()
    ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, OnMixerControlChange)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UINT(WINAPI* CVolumeCtrl::s_pfnMixerGetNumDevs)() = ::mixerGetNumDevs;

CVolumeCtrl::CVolumeCtrl() = default;

CVolumeCtrl::~CVolumeCtrl()
{
    // Covers an object whose window never received WM_DESTROY; after OnDestroy the handle is
    // already null and nothing is closed twice.
    CloseMixer();
}

void CVolumeCtrl::CloseMixer()
{
    if (m_hMixer != nullptr) {
        ::mixerClose(m_hMixer);
        m_hMixer = nullptr;
    }
    // Once unbound, UpdatePosition and SetVolume return at once, so neither uses the closed
    // handle.
    m_bBound = false;
}

// The window must exist before this call, because the mixer sends its change messages to m_hWnd.
// The search goes from device to speaker line to volume control, each step using the id found by
// the one before.
int CVolumeCtrl::Initialize()
{
    m_nDevices = s_pfnMixerGetNumDevs();
    if (m_nDevices > 0) {
        HMIXER mixer = nullptr;
        if (::mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(m_hWnd), 0, MIXER_OBJECTF_MIXER | CALLBACK_WINDOW) !=
            MMSYSERR_NOERROR)
            return 0;
        m_hMixer = mixer;
        if (::mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(m_hMixer), &m_caps, sizeof m_caps) != MMSYSERR_NOERROR)
            return 0;
    }
    // The handle is still null when the machine reports no mixer devices; the slider is then
    // disabled at the end.
    if (m_hMixer != nullptr) {
        MIXERLINEA line = {};
        line.cbStruct = sizeof line;
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        if (::mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(m_hMixer), &line,
                                MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR) {
            MIXERCONTROLA control = {};
            control.cbStruct = sizeof control;
            MIXERLINECONTROLSA controls = {};
            controls.cbStruct = sizeof controls;
            controls.dwLineID = line.dwLineID;
            controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
            // One control is asked for by type, so a single MIXERCONTROLA is enough room for the
            // answer.
            controls.cControls = 1;
            controls.cbmxctrl = sizeof control;
            controls.pamxctrl = &control;
            if (::mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(m_hMixer), &controls,
                                        MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
                MMSYSERR_NOERROR) {
                m_strLineName = line.szName;
                m_strControlName = control.szName;
                m_lMinimum = LONG(control.Bounds.dwMinimum);
                m_lMaximum = LONG(control.Bounds.dwMaximum);
                m_dwControlId = control.dwControlID;
                // The bound flag has to be set before UpdatePosition, which does nothing without
                // it. The range comes first as well, since the slider clips a position to its
                // range.
                m_bBound = true;
                SetRange(m_lMinimum, m_lMaximum, TRUE);
                UpdatePosition();
                return 0;
            }
        }
    }
    EnableWindow(FALSE);
    return 0;
}

void CVolumeCtrl::UpdatePosition()
{
    if (!m_bBound)
        return;
    MIXERCONTROLDETAILS_UNSIGNED value = {};
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = m_dwControlId;
    // One channel makes the mixer treat all channels of the line as one value, so left and right
    // are not told apart.
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    if (::mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(m_hMixer), &details,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR)
        SetPos(int(value.dwValue));
}

// A successful write also comes back as a control change message. That ends in UpdatePosition,
// whose SetPos sends no scroll notification, so the two do not chase each other.
void CVolumeCtrl::SetVolume()
{
    if (!m_bBound)
        return;
    MIXERCONTROLDETAILS_UNSIGNED value = {};
    value.dwValue = DWORD(GetPos());
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = m_dwControlId;
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    const MMRESULT r = ::mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m_hMixer), &details,
                                                MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
    if (r != MMSYSERR_NOERROR)
        RADIO_TRACEHR(E_FAIL);
}

void CVolumeCtrl::HScroll(UINT, UINT)
{
    // The scroll code and position are ignored. SetVolume asks the slider itself, so dragging,
    // paging and arrow keys take the same path.
    SetVolume();
}

void CVolumeCtrl::VScroll(UINT, UINT)
{
    SetVolume();
}

LRESULT CVolumeCtrl::OnMixerControlChange(WPARAM wParam, LPARAM lParam)
{
    // The mixer reports changes of its other controls too, so both the handle and the control id
    // must match.
    if (reinterpret_cast<HMIXER>(wParam) == m_hMixer && DWORD(lParam) == m_dwControlId)
        UpdatePosition();
    return 0;
}

void CVolumeCtrl::OnDestroy()
{
    // The mixer is closed while the window that receives its messages still exists.
    CloseMixer();
    if (m_memDC.GetSafeHdc() != nullptr)
        m_memDC.DeleteDC();
    if (m_memBitmap.GetSafeHandle() != nullptr)
        m_memBitmap.DeleteObject();
    CSliderCtrl::OnDestroy();
}

void CVolumeCtrl::DrawChannel(CDC* pDC, CRect rect)
{
    CRect client;
    GetClientRect(&client);
    // The background of the whole client area is painted here, so the channel has to be drawn
    // before the thumb.
    DrawParentBackground(this, pDC, &client);
    // A horizontal channel loses 2 pixels at top and bottom, as long as some of it stays.
    if (rect.Width() > rect.Height() && rect.Height() > 6) {
        rect.top += 2;
        rect.bottom -= 2;
    }
    // 20 bands from light to dark grey, left to right.
    const int bands = 20;
    // Multiplying before dividing makes each band start where the last one ended: a width of 50
    // gives 0-2, 2-5, 5-7 and so on, without gaps.
    const int width = rect.Width();
    for (int i = 0; i < bands; ++i) {
        const int left = rect.left + width * i / bands;
        const int right = rect.left + width * (i + 1) / bands;
        // Dividing by 19 makes the last band reach the end value exactly: band 0 is 200, band 10
        // is 162, band 19 is 127.
        const int c = 200 - (200 - 127) * i / (bands - 1);
        pDC->FillSolidRect(CRect(left, rect.top, right, rect.bottom), RGB(c, c, c));
    }
}

void CVolumeCtrl::DrawThumb(CDC* pDC, bool selected)
{
    CRect thumb;
    GetThumbRect(&thumb);
    COLORREF colour = selected ? m_crThumbSelected : m_crThumb;
    // Zero stands for "use the system colour", so pure black cannot be chosen as a thumb colour.
    if (colour == 0)
        colour = ::GetSysColor(selected ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE);
    CBrush brush(colour);
    CPen pen(PS_SOLID, 1, colour);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    CPen* oldPen = pDC->SelectObject(&pen);
    pDC->Ellipse(&thumb);
    // The old objects go back first, because the pen and brush are deleted at the end of this
    // function and must not be selected then.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

BOOL CVolumeCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    // Only this answer makes the slider ask again for each part. Parts other than thumb and
    // channel, such as tick marks, keep the default drawing.
    if (cd->dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
    } else if (cd->dwDrawStage == CDDS_ITEMPREPAINT) {
        CDC* pDC = CDC::FromHandle(cd->hdc);
        if (cd->dwItemSpec == TBCD_THUMB) {
            DrawThumb(pDC, (cd->uItemState & CDIS_SELECTED) != 0);
            *pResult = CDRF_SKIPDEFAULT;
        } else if (cd->dwItemSpec == TBCD_CHANNEL) {
            DrawChannel(pDC, cd->rc);
            *pResult = CDRF_SKIPDEFAULT;
        }
    }
    // TRUE ends the handling here, so the parent does not get the notification as well.
    return TRUE;
}
