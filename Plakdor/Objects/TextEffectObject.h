// One line of text bent along a circle ("Round") or turned by an angle ("Rotated") (type 6),
// laid out by a hidden rich text object and warped into an image.
#pragma once

#include "Dib.h"
#include "LabelObject.h"

#include <memory>

class CRichTextObject;

class CTextEffectObject : public CLabelObject {
public:
    CTextEffectObject() { type = kTypeTextEffect; }
    ~CTextEffectObject() override;

    int TypeId() const override { return kTypeTextEffect; }
    // Ties the object to its part and builds the inner rich text window.
    virtual BOOL AttachPart(CLabelPart* part);
    void Reload() override { Refresh(); }
    void Refresh() override;
    void Draw(CDC* pDC) override;
    CLabelObject* Copy() const override;
    void Serialize(CArchive& ar) override;  // the body, then the inner rich text's body and RTF

    // Renders into the warped image when due (the target gives map mode and extents).
    void Render(CDC* pTarget);
    const CDib* Rendered() const { return m_rendered.get(); }
    CRect SourceRect() const { return m_source; }
    CRichTextObject* Inner() const { return m_inner; }

    // Target square side and scale of the qualities 0 High, 1 Medium, 2 Low.
    static int SquareOf(int quality);
    static double ScaleOf(int quality);

protected:
    CLabelObject* CreateSame() const override { return new CTextEffectObject; }

private:
    void SetUpInner();

    CLabelPart* m_part = nullptr;
    CRichTextObject* m_inner = nullptr;
    std::unique_ptr<CDib> m_rendered;
    std::unique_ptr<CDib> m_band;  // the text drawn straight, before the warp
    BOOL m_renew = TRUE;
    CRect m_source{0, 0, 0, 0};  // x, y, width, height
};
