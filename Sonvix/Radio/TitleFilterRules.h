// The title filter rules of the internet radio: which titles a recording station saves. Kept
// in "Filter.wrf" (an archive: version 1, enabled flag, count, then mode, field and text per
// rule), summarised on the form and handed to each station's filter.
#pragma once

#include <afxwin.h>

#include <vector>

class CDSLibHttpRadio2;

struct TitleFilterRule {
    int nField = 0;  // 0 artist, 1 title
    int nMode = 0;   // 0 contains, 1 does not contain
    CString strText;
};

// String ids of the rule texts.
enum : UINT {
    IDS_RULE_FIELD_TITLE = 2090,    // "Titel"
    IDS_RULE_FIELD_ARTIST = 2233,   // "Interpret"
    IDS_RULE_CONTAINS = 2271,       // "Enthält"
    IDS_RULE_NOT_CONTAINS = 2272,   // "Enthält nicht"
    IDS_RULES_OFF = 2250,           // "Aus"
};

class CTitleFilterRules {
public:
    // Reads the file: missing -> enabled and empty; another version -> unchanged; a damaged
    // archive -> disabled and empty. The return tells which (S_OK, S_FALSE, E_FAIL).
    HRESULT Load(LPCSTR path);
    // Writes version 1 through a temporary beside the file (replaced at the end), then empties
    // the list. Nothing is written when the file cannot be made.
    HRESULT Save(LPCSTR path);
    // "Filter.wrf" in the user's data folder.
    static CString DefaultPath();

    // "%s %s '%s'" per rule joined with " ; ", or "Aus" when disabled or empty.
    CString Summary() const;
    // One AddFilterListEntry per rule ('1' + field, text, mode) when enabled; one call with
    // code 0, "" and mode 1 when disabled. 0 without a radio object; else the last result.
    HRESULT PassTo(CDSLibHttpRadio2* radio) const;

    BOOL m_bEnabled = TRUE;
    std::vector<TitleFilterRule> m_rules;
};

// The names the rule dialog offers and the summary shows.
CString RuleFieldName(int field);
CString RuleModeName(int mode);
