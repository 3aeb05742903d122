// The format bar: a kit toolbar (toolbar 178, pictures 184) whose placeholders become the
// font combo (61451), the size combo (61452) and the text colour button (32831) when the bar
// is reset.
#pragma once

#include <BCGKit.h>
#include <afxrich.h>

class CFormatBar : public CBCGToolBar {
public:
    CFormatBar();
    ~CFormatBar() override;

    // Creates the bar (title "Formatbar", id 59396) and loads toolbar 178.
    BOOL CreateBar(CWnd* pParent);
    // The bar was (re)loaded: the placeholders get their kit buttons.
    void OnReset();

    CBCGToolbarFontCombo* GetFontCombo() const;
    CBCGToolbarFontSizeCombo* GetSizeCombo() const;
    // The focus is in the font or size combo (or the combo's edit field).
    BOOL HasComboFocus(HWND hFocus) const;
    // The rich text view that is the frame's active view and has the focus, or nullptr.
    static CRichEditView* FocusedRichText(CFrameWnd* frame);

    // While a rich text view has the focus, the combos show its selection's face and size.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    static const COLORREF kColors[40];
    static const char* const kColorNames[40];

protected:
    int m_cxAvg = 6;
    int m_cyFont = 13;
    CPalette m_palette;
};
