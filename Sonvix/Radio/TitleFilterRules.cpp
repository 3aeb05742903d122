// The title filter rules (see TitleFilterRules.h).
#include "TitleFilterRules.h"

#include "DSLibHttpRadio2.h"
#include "KWFAppUtil.h"
#include "KWFWindowPlacement.h"
#include "RadioCommon.h"

CString RuleFieldName(int field)
{
    // Any value other than 1 reads as the artist, the same split that PassTo makes.
    return LoadText(field == 1 ? IDS_RULE_FIELD_TITLE : IDS_RULE_FIELD_ARTIST);
}

CString RuleModeName(int mode)
{
    return LoadText(mode == 1 ? IDS_RULE_NOT_CONTAINS : IDS_RULE_CONTAINS);
}

CString CTitleFilterRules::DefaultPath()
{
    return GetUserDataFilePath("Filter.wrf", true);
}

HRESULT CTitleFilterRules::Load(LPCSTR path)
{
    CFile file;
    // A file that exists but cannot be opened takes this branch too and counts as enabled without
    // rules.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        m_bEnabled = TRUE;
        m_rules.clear();
        return S_OK;
    }
    // Rules are read into locals first, so an archive that breaks off half way leaves none of them
    // in the members.
    std::vector<TitleFilterRule> rules;
    int version = 0;
    int enabled = 0;
    try {
        CArchive ar(&file, CArchive::load);
        ar >> version;
        // Returning before the members are touched keeps the present flag and rules.
        if (version != 1)
            return S_FALSE;
        int count = 0;
        ar >> enabled >> count;
        // Each rule takes at least nine bytes: a count beyond the file ends at its end.
        for (int i = 0; i < count; ++i) {
            TitleFilterRule rule;
            ar >> rule.nMode >> rule.nField >> rule.strText;
            rules.push_back(rule);
        }
    } catch (CException* e) {
        e->Delete();
        m_bEnabled = FALSE;
        m_rules.clear();
        return E_FAIL;
    }
    m_bEnabled = enabled != 0;
    // This appends: rules already in the list stay in front of the loaded ones.
    m_rules.insert(m_rules.end(), rules.begin(), rules.end());
    return S_OK;
}

HRESULT CTitleFilterRules::Save(LPCSTR path)
{
    CString temp;
    // The temporary shares the target's folder, so the final move stays on one volume.
    temp.Format("%s.~tmp", path);
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
        RADIO_TRACEHR(E_FAIL);
        return E_FAIL;
    }
    bool written = true;
    try {
        CArchive ar(&file, CArchive::store);
        ar << int(1) << int(m_bEnabled ? 1 : 0) << int(m_rules.size());
        for (const TitleFilterRule& rule : m_rules)
            ar << rule.nMode << rule.nField << rule.strText;
        // Closing flushes the archive's buffer. Done inside the try, a full disk ends in the catch
        // below.
        ar.Close();
        file.Close();
    } catch (CException* e) {
        e->Delete();
        written = false;
    }
    // The list is emptied whether or not the write succeeded; only the failed open above keeps it.
    m_rules.clear();
    if (!written || !::MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Abort closes the handle without throwing. The file is open exclusively and could not be
        // deleted before that.
        if (file.m_hFile != CFile::hFileNull)
            file.Abort();
        ::DeleteFileA(temp);
        RADIO_TRACEHR(E_FAIL);
        return E_FAIL;
    }
    return S_OK;
}

CString CTitleFilterRules::Summary() const
{
    if (!m_bEnabled || m_rules.empty())
        return LoadText(IDS_RULES_OFF);
    CString summary;
    for (const TitleFilterRule& rule : m_rules) {
        CString one;
        one.Format("%s %s '%s'", (LPCSTR)RuleFieldName(rule.nField), (LPCSTR)RuleModeName(rule.nMode),
                   (LPCSTR)rule.strText);
        if (!summary.IsEmpty())
            summary += " ; ";
        summary += one;
    }
    return summary;
}

HRESULT CTitleFilterRules::PassTo(CDSLibHttpRadio2* radio) const
{
    if (radio == nullptr)
        return 0;
    if (!m_bEnabled)
        return radio->AddFilterListEntry(0, "", 1);
    HRESULT hr = 0;
    // Field 0 goes out as '1' (49) and field 1 as '2' (50). An enabled but empty list makes no
    // call and returns 0.
    for (const TitleFilterRule& rule : m_rules)
        hr = radio->AddFilterListEntry(LONG('1' + (rule.nField == 1 ? 1 : 0)), rule.strText, rule.nMode);
    return hr;
}
