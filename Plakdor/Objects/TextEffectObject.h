// One line of text bent along a circle ("Round") or turned by an angle ("Rotated") (type 6),
// laid out by a hidden rich text object and warped into an image.
#pragma once

#include "Dib.h"
#include "InnerTextObject.h"

#include <memory>

class CTextEffectObject : public CInnerTextObject {
public:
    CTextEffectObject() { type = kTypeTextEffect; }

    int TypeId() const override { return kTypeTextEffect; }
    void Reload() override { Refresh(); }
    void Refresh() override;
    void Draw(CDC* pDC) override;
    CLabelObject* Copy() const override;
    // The bounds of the text as drawn (the object's rect before the first rendering, and for
    // a text without ink): what is selected, framed and hit.
    CRect Frame() const override;
    void Serialize(CArchive& ar) override;  // the body, then the inner rich text's body and RTF

    // Renders into the warped image when due (the target gives map mode and extents).
    void Render(CDC* pTarget);
    const CDib* Rendered() const { return m_rendered.get(); }
    CRect SourceRect() const { return m_source; }

    // Target square side and scale of the qualities 0 High, 1 Medium, 2 Low.
    static int SquareOf(int quality);
    static double ScaleOf(int quality);

protected:
    CLabelObject* CreateSame() const override { return new CTextEffectObject; }

    void SetUpInner() override;

private:
    std::unique_ptr<CDib> m_rendered;
    std::unique_ptr<CDib> m_band;  // the text drawn straight, before the warp
    BOOL m_renew = TRUE;
    CRect m_source{0, 0, 0, 0};  // x, y, width, height
    // The text's pixels in the rendered image: columns left..right, rows top..bottom counted
    // from the image's last stored row (as the image is drawn); empty when it has none.
    CRect m_ink{0, 0, 0, 0};
    void FindInk(const CDib& band);
};
