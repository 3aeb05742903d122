// Objects laid out by a hidden rich text object of their own (text effects, serial numbers):
// the inner object's window lives in the part's view, takes the outer object's rectangle and
// properties, and goes with the outer object.
#pragma once

#include "LabelObject.h"

class CRichTextObject;

class CInnerTextObject : public CLabelObject {
public:
    ~CInnerTextObject() override;

    // Ties the object to its part and builds the inner rich text window.
    virtual BOOL AttachPart(CLabelPart* part);
    CRichTextObject* Inner() const { return m_inner; }

protected:
    // Gives the inner object this object's rectangle and properties, then its text.
    virtual void SetUpInner() = 0;
    // Rectangle and properties to the inner object; false when there is none.
    BOOL PlaceInner();
    // A fresh copy attached to the part; deleted (null) when its inner window could not be
    // made: an object without its inner text can be neither drawn nor stored.
    static CLabelObject* AttachedOrNothing(CInnerTextObject* copy, CLabelPart* part);

    CLabelPart* m_part = nullptr;
    CRichTextObject* m_inner = nullptr;
};
