// A picture on a label (type 8): a JPEG or BMP file, cropped, turned by 90 degrees, mirrored
// and brightened as the property record's adjustment says.
#pragma once

#include "Dib.h"
#include "JpegImage.h"
#include "LabelObject.h"

#include <memory>

// The file dialog filter of the pictures the editor opens (JPEG and BMP files under each of
// their usual extensions).
extern const char kPictureFileFilter[];
// The picture kind of a file by its extension (any case): 0 JPEG, 1 BMP, -1 another one.
int PictureKindOfExtension(CString ext);

class CPictureObject : public CLabelObject {
public:
    CPictureObject() { type = kTypePicture; }
    ~CPictureObject() override;

    int TypeId() const override { return kTypePicture; }
    // Loads the image file; a file that cannot be loaded is reported.
    void Reload() override { Load(true); }
    // Copies load the file again without a word: the object they copy told already.
    CLabelObject* Copy() const override;
    void CopyInto(CLabelObject* target) const override;
    void Refresh() override { m_loaded = TRUE; m_renew = TRUE; }
    void FitProportions() override;
    void SetProps(const CObjectProps& p) override;
    void Draw(CDC* pDC) override;

    // The image as loaded (JPEG decoded, or the BMP's section), for checks.
    const BITMAPINFOHEADER* SourceHeader() const;
    const BYTE* SourceBits() const;
    // Renders when due; the rendered image and its source rectangle (rows from the bottom).
    void Render();
    const CDib* Rendered() const { return m_rendered.get(); }
    CRect SourceRect() const { return m_source; }

protected:
    CLabelObject* CreateSame() const override { return new CPictureObject; }

private:
    void FreeImage();
    void Load(bool report);

    int m_kind = 0;
    CJpegImage m_jpeg;
    bool m_haveJpeg = false;
    HBITMAP m_bmp = nullptr;
    std::vector<BYTE> m_bmpInfo;  // the BMP section's header and colour table
    BYTE* m_bmpBits = nullptr;
    bool m_bmpDrawable = false;   // uncompressed and bottom-up in the file
    std::unique_ptr<CDib> m_rendered;
    bool m_renderedTurned = false;        // what m_rendered was made with
    double m_renderedBrightness = 1.0;
    BOOL m_loaded = FALSE;
    BOOL m_renew = FALSE;
    BOOL m_changed = FALSE;
    CRect m_source{0, 0, 0, 0};  // x, y, width, height in left/top/right/bottom
};
