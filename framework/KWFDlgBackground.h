// Skinned background of resizeable dialogs and form views: a background set (fill,
// pictures from resources placed by one of twenty rules, solid rectangles, size-grip
// colours) and the manager that composes the global set and a window's own set once into
// a cached GDI+ bitmap and redraws from it until the window size or a set changes.
#pragma once

#include <afxwin.h>

#include <vector>

#include "KWFSubclassWnd.h"

namespace Gdiplus {
class Graphics;
class Bitmap;
class CachedBitmap;
class Rect;
}  // namespace Gdiplus

class CKwfDlgBackgroundMgr;
class CKwfBmpCaptionMgr;
class DialogBackgroundSet;

// A paint question of the background: false skips that step.
typedef bool (*KWFPaintCallback)(void* user, Gdiplus::Graphics* graphics, const RECT& rect);

// ARGB "no colour key".
const DWORD KWF_NO_COLOR_KEY = 0x00FFFFFF;

struct DialogBackgroundImage {
    int nResId = 0;
    LPCSTR pszType = "PNG";  // "PNG" or RT_BITMAP
    int nMode = 14;          // placement rule 0..19
    int nOffsetX = 0, nOffsetY = 0;
    DWORD clrKey = 0xFFFF00FF;  // ARGB; KWF_NO_COLOR_KEY: none
    BYTE bBand = TRUE;          // counts for the header band height
    DialogBackgroundSet* pSet = nullptr;
};

struct DialogBackgroundRect {
    int left = 0, top = 0, width = 0, height = 0;
    DWORD clr = 0;  // ARGB
};

class DialogBackgroundSet {
public:
    enum { FILL_SOLID = 0, FILL_GRADIENT = 1, FILL_PARENT = 2 };

    DialogBackgroundSet();
    DialogBackgroundSet(const DialogBackgroundSet&) = delete;
    DialogBackgroundSet& operator=(const DialogBackgroundSet&) = delete;
    ~DialogBackgroundSet();

    // Windows colour values; stored as opaque ARGB.
    void SetColor(COLORREF clr);
    void SetGradient(COLORREF clr1, COLORREF clr2, int nGradientMode);
    void AddBitmapImage(int nResId, int nMode = 14, int x = 0, int y = 0, bool bBand = true,
                        DWORD clrKey = 0xFFFF00FF);
    void AddPngImage(int nResId, int nMode = 14, int x = 0, int y = 0, bool bBand = true, DWORD clrKey = 0xFFFF00FF);
    void AddRect(int left, int top, int width, int height, DWORD clrArgb);
    void ClearImages();
    // Colour 1 as a Windows colour for a solid or gradient fill, else -1.
    COLORREF GetFillColor() const;
    // Call after writing the fields directly: drops the composed backgrounds built from them.
    void Changed();

    // Bumped by every change; managers compare it with what they built from.
    unsigned GetGeneration() const { return m_nGeneration; }

    BYTE m_bActive = FALSE;
    BYTE m_bOwnGripColors = FALSE;
    int m_nFillMode = FILL_SOLID;
    int m_nGradientMode = -1;
    DWORD m_clr1, m_clr2;  // ARGB
    std::vector<DialogBackgroundImage> m_images;
    std::vector<DialogBackgroundRect> m_rects;
    DWORD m_clrGripA = 0xFFFFFFFF, m_clrGripB = 0xFFB8B4A3;
    CKwfDlgBackgroundMgr* m_pCacheOwner = nullptr;

private:
    void AddImage(int nResId, LPCSTR pszType, int nMode, int x, int y, bool bBand, DWORD clrKey);
    unsigned m_nGeneration = 1;
};

class CKwfDlgBackgroundMgr : public CKWFSubclassWnd {
public:
    CKwfDlgBackgroundMgr(CWnd* pOwner, BYTE bSizeGrip);
    ~CKwfDlgBackgroundMgr() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // At the layout start: right-to-left and sizable flags, then the owner is subclassed.
    void Attach();
    // Header band height of the two sets (the own set's when at least the global one's);
    // *pOffset gets the chosen image's y offset.
    int GetBandHeight(int* pOffset = nullptr);
    // Draws the background (and the caption, when the window has a caption manager).
    void Paint(CDC* pDC);
    // Drops the cache and invalidates the owner with erasing.
    void Invalidate();
    // Drops the composed bitmap, its graphics and the cached bitmap.
    void FreeCache();
    // A set changed: its pictures are reloaded and the background composed again.
    void OnSetChanged(DialogBackgroundSet* pSet);

    // Placement of one picture (iw x ih) in the rectangle by rule 0..19; false for an
    // unknown rule. Offsets are not added here.
    static bool PlaceImage(int nMode, int iw, int ih, int L, int T, int W, int H, int* x, int* y, int* w, int* h);

    CWnd* m_pOwner;
    DialogBackgroundSet m_ownSet;
    BYTE m_bSizeGrip;
    BYTE m_bSizable = FALSE;
    BYTE m_bRtl = FALSE;
    CKwfBmpCaptionMgr* m_pCaptionMgr = nullptr;
    KWFPaintCallback m_pfnFill = nullptr, m_pfnImages = nullptr, m_pfnDrawn = nullptr;
    void* m_pCallbackUser = nullptr;

    // How often the background was composed (diagnostics).
    int GetComposeCount() const { return m_nComposed; }

protected:
    // The global set: the visual manager's, or a plain button-face set without one.
    static DialogBackgroundSet& GlobalSet();
    void Compose(Gdiplus::Graphics* g, const RECT& rc);
    void LoadPictures();
    void FreePictures(std::vector<Gdiplus::Bitmap*>& list);
    void DrawImage(Gdiplus::Graphics* g, Gdiplus::Bitmap* bmp, const DialogBackgroundImage& img, const RECT& rc);
    void DrawGrip(Gdiplus::Graphics* g, const RECT& rc);
    int SetBandHeight(DialogBackgroundSet& set, const std::vector<Gdiplus::Bitmap*>& pics, int* pOffset);

    std::vector<Gdiplus::Bitmap*> m_globalPictures, m_ownPictures;  // null where a picture is missing
    unsigned m_nGlobalPicturesGen = 0, m_nOwnPicturesGen = 0;
    Gdiplus::Bitmap* m_pComposed = nullptr;
    Gdiplus::Graphics* m_pComposedGraphics = nullptr;
    Gdiplus::CachedBitmap* m_pCached = nullptr;
    // The composed bitmap's pixels live in a buffer of ours: an opaque background is
    // repainted straight from it; one with transparent parts goes through the cached bitmap.
    // Kept across recomposes of the same size (fresh memory costs a page fault per page).
    DWORD* m_pBits = nullptr;
    int m_nBitsWidth = 0, m_nBitsHeight = 0;
    BYTE m_bOpaque = FALSE;
    void ReleasePixels();
    bool FillGradientFast(const RECT& rc, DWORD clr1, DWORD clr2, int nMode);
    unsigned m_nCachedGlobalGen = 0, m_nCachedOwnGen = 0;
    int m_nComposed = 0;
};
