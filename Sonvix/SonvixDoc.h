// The program's single document: no data of its own; files never open through it.
#pragma once
#include <afxwin.h>
#include <afxdoc.h>

class CSonvixDoc : public CDocument {
    DECLARE_DYNCREATE(CSonvixDoc)
public:
    CSonvixDoc() = default;
};
