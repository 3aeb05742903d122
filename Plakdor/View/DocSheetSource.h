// The label document's parts as the sheet printer sees them. The template's elements name the
// part to print; the part the user works on stays active (and keeps its selection) all the
// while, so after printing the same part is active as before.
#pragma once

#include "LabelPrint.h"
#include "PlakdorDoc.h"

class CDocSheetSource : public ILabelSheetSource {
public:
    explicit CDocSheetSource(CPlakdorDoc* doc) : m_doc(doc), m_start(doc->ActiveIndex()), m_current(m_start) {}
    void BeginElements() override { m_current = m_start; }
    void ActivateElement(int type) override
    {
        if (type >= kElementCoverFront && type <= kElementCoverBack)
            m_current = type - kElementCoverFront;
    }
    void SetActivePrinting(int flag) override { m_doc->Part(m_current)->SetPrinting(flag); }
    void EndPrinting() override
    {
        for (int i = 0; i < CPlakdorDoc::kPartCount; ++i)
            m_doc->Part(i)->SetPrinting(0);
    }
    void DrawActive(CDC* pDC) override { m_doc->Part(m_current)->Draw(pDC); }

private:
    CPlakdorDoc* m_doc;
    const int m_start;
    int m_current;
};
