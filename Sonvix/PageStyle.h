// Looks the update, settings, views and about pages share: the section label heading a
// group of controls, the skinned push buttons and the link-look buttons.
#pragma once
#include <afxwin.h>

#include "FormLook.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "KWFVisualManager.h"
#include "VixFormView.h"

namespace sonvix {

// An ARGB colour of the form look as a COLORREF.
inline COLORREF ArgbToColorRef(std::uint32_t argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Bold transparent text over a band at its bottom, with the PNG icon in front.
inline void StyleSectionLabel(CKWFLabel& label, UINT pngId)
{
    if (!label.m_hWnd)
        return;
    const FormLook& look = ProgramFormLook();
    label.SetTransparent(true);
    label.SetFontBold(true);
    label.SetTextColors(look.labelTextColor, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
    label.SetGradientBackground(2, look.labelBandColor, 0x00FFFFFF, look.labelBandHeight, 0);
    label.SetIconSpacing(2);
    if (pngId)
        label.LoadIcon(pngId);
}

// The visual manager's push button pictures (as a nine-grid).
inline void SkinPageButton(CKWFSkinButton& button)
{
    if (!button.m_hWnd)
        return;
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    button.LoadImages(0, vm ? vm->GetDialogBackgroundPngId() : 28063, CKWFSkinButton::PLACE_NINEGRID);
}

// A button drawn as a text link: the band's end colour, the label band colour under the
// mouse, white while pressed.
inline void LinkLookButton(CKWFSkinButton& button)
{
    if (!button.m_hWnd)
        return;
    const FormLook& look = ProgramFormLook();
    const COLORREF normal = ArgbToColorRef(look.bandEndColor);
    const COLORREF hot = ArgbToColorRef(look.labelBandColor);
    const COLORREF pressed = 0xFFFFFF;
    button.SetTextColors(&normal, &hot, &pressed);
}

} // namespace sonvix
