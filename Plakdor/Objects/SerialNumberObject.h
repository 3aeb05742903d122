// A value that changes with each printed copy (type 10): numbers counting up from a start,
// or the lines of a text file; laid out by a hidden rich text object.
#pragma once

#include "InnerTextObject.h"

#include <string>
#include <vector>

class CSerialNumberObject : public CInnerTextObject {
public:
    CSerialNumberObject() { type = kTypeSerial; }

    int TypeId() const override { return kTypeSerial; }
    // Ties the object to its part, builds the values and the inner rich text window.
    BOOL AttachPart(CLabelPart* part) override;
    void Reload() override { Refresh(); }
    void Refresh() override;
    void Draw(CDC* pDC) override;
    CLabelObject* Copy() const override;

    // The value shown for the copy set by SetSerialIndex (empty when there are no values).
    std::string CurrentValue() const;
    const std::vector<std::string>& Values() const { return m_values; }
    int Count() const { return m_count; }

    // The character format the number is laid out in: the properties' face and size, named
    // in the mask even where the properties leave them unnamed.
    static CHARFORMAT2A NumberFormat(const CObjectProps& p);

    static constexpr int kGenerated = 400;
    static constexpr const char* kEndOfFile = "Dateiende erreicht";

protected:
    CLabelObject* CreateSame() const override { return new CSerialNumberObject; }
    void SetUpInner() override;

private:
    void BuildValues();

    std::vector<std::string> m_values;
    int m_count = 0;
};
