// Serial numbers: values from a start number or a text file.
#include "SerialNumberObject.h"

#include "RichTextObject.h"

#include <cstdio>

BOOL CSerialNumberObject::AttachPart(CLabelPart* part)
{
    m_part = part;
    BuildValues();
    return CInnerTextObject::AttachPart(part);
}

CHARFORMAT2A CSerialNumberObject::NumberFormat(const CObjectProps& p)
{
    // Properties from the tool carry the face and size (Arial, 36 pt unless the settings
    // dialog chose others) without naming them in the mask; taken as they stand, the number
    // would come out in the edit control's own system font, whose bitmap glyphs print
    // squeezed together at printer resolution.
    CHARFORMAT2A cf = p.SafeCharFormat();
    if (cf.szFaceName[0])
        cf.dwMask |= CFM_FACE;
    if (cf.yHeight > 0)
        cf.dwMask |= CFM_SIZE;
    return cf;
}

void CSerialNumberObject::SetUpInner()
{
    if (!PlaceInner())
        return;
    m_inner->SetPlainText("Must Init", NumberFormat(props), PFA_LEFT);
}

void CSerialNumberObject::Refresh()
{
    BuildValues();
    SetUpInner();
}

void CSerialNumberObject::BuildValues()
{
    m_values.clear();
    m_count = 0;
    if (props.serialSource == 1) {
        char buf[32];
        for (int i = 0; i < kGenerated; ++i) {
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(props.serialStart) + i);
            m_values.emplace_back(buf);
        }
        m_count = kGenerated;
        return;
    }
    if (props.serialSource != 0)
        return;
    CStdioFile file;
    CFileException error;
    if (!file.Open(props.text, CFile::modeRead | CFile::typeText | CFile::shareDenyWrite, &error)) {
        char text[512];
        if (!error.GetErrorMessage(text, sizeof text))
            lstrcpynA(text, props.text, sizeof text);
        LabelMessage(text);
        return;
    }
    CString line;
    // At most a million lines of at most what ReadString gives.
    try {
        while (m_count < 1000000 && file.ReadString(line)) {
            m_values.emplace_back(line.GetString(), size_t(line.GetLength()));
            ++m_count;
        }
    } catch (CException* e) {
        e->Delete();
    }
    file.Close();
    m_values.emplace_back(kEndOfFile);
}

std::string CSerialNumberObject::CurrentValue() const
{
    if (m_values.empty())
        return std::string();
    long long index = serialIndex;
    if (props.serialSource == 0)
        index += props.serialStart;
    if (index < 0 || index >= static_cast<long long>(m_values.size()))
        index = 0;
    return m_values[size_t(index)];
}

void CSerialNumberObject::Draw(CDC* pDC)
{
    if (m_values.empty() || !m_inner)
        return;  // no values: nothing to show
    const std::string value = CurrentValue();
    CRichEditCtrl& ctrl = m_inner->GetRichEditCtrl();
    ctrl.SetSel(0, -1);
    ctrl.ReplaceSel(value.c_str());
    m_inner->Part().SetPrinting(printing);
    m_inner->Part().SetRect(rect);
    m_inner->Part().Draw(pDC);
}

CLabelObject* CSerialNumberObject::Copy() const
{
    auto* o = new CSerialNumberObject;
    CopyFieldsTo(o);
    return AttachedOrNothing(o, m_part);
}
