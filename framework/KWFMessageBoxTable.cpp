/*
 * Keeps one record per registered message id and turns message-box flags into button codes, a
 * default index, a check-box kind and an icon. Register fills a record and reads the stored answer
 * of a persistent one, AutoAnswer reads the remembered answer back, and Persist writes it to the
 * profile, so answers changed since the last Persist are lost with the table. The free functions
 * keep no state; the answer codes link them, since those KwfGetButtonSet hands out are the keys of
 * kButtonTexts.
 */
#include "KWFMessageBoxTable.h"

#include "KWFTrace.h"

namespace {

const char kSection[] = "MessageBoxes";

// Register and Persist both name the entry through here; another format would orphan answers
// already stored.
CString EntryName(UINT id)
{
    CString entry;
    entry.Format("%d", (int)id);
    return entry;
}

struct ButtonText {
    int answer;
    const char* english;
    UINT stringId;
};

// An answer that KwfGetButtonSet can add needs a row here, or its button text and trace name come
// out empty.
const ButtonText kButtonTexts[] = {
    {IDOK, "&Ok", 30300},          {IDCANCEL, "&Cancel", 30185},  {IDABORT, "&Abort", 30188},
    {IDRETRY, "&Retry", 30187},    {IDIGNORE, "&Ignore", 30186},  {IDYES, "&Yes", 30190},
    {IDNO, "&No", 30191},          {9, "&Help", 30189},           {IDTRYAGAIN, "&Try Again", 30301},
    {IDCONTINUE, "&Continue", 30192}, {KWF_IDYESTOALL, "&Yes to All", 30195},
    {KWF_IDNOTOALL, "&No to All", 30196},
};

const ButtonText* FindText(int answer)
{
    for (const ButtonText& t : kButtonTexts)
        if (t.answer == answer)
            return &t;
    return nullptr;
}

}  // namespace

bool CKwfMessageBoxTable::Register(UINT id, UINT flags, int forced, CWinApp* app)
{
    if (Find(id) != nullptr)
        return false;
    // Held by pointer, so a record obtained from Find stays valid when m_records grows.
    auto record = std::make_unique<KwfMessageBoxRecord>();
    record->id = id;
    record->flags = flags;
    record->forced = forced;
    record->text.LoadString(id);
    // A missing entry reads as 0, which means nothing is remembered.
    if ((flags & KWF_MB_PERSIST) && app != nullptr)
        record->remembered = (int)app->GetProfileInt(kSection, EntryName(id), 0);
    m_records.push_back(std::move(record));
    return true;
}

KwfMessageBoxRecord* CKwfMessageBoxTable::Find(UINT id)
{
    for (auto& r : m_records)
        if (r->id == id)
            return r.get();
    return nullptr;
}

int CKwfMessageBoxTable::AutoAnswer(UINT id)
{
    KwfMessageBoxRecord* record = Find(id);
    if (record == nullptr || record->remembered == 0)
        return 0;
    // The forced answer counts only once something is remembered: remembered IDNO (7) with forced
    // IDYES (6) gives 6, while remembered 0 has already returned 0.
    if (record->forced != 0)
        record->remembered = record->forced;
    TraceMessage(g_Trace, (DWORD)-1, "CKwfMessageBox AUTO-Answer for %d '%s': '%s' (Default would be '%s')\n",
                 (int)id, (LPCSTR)record->text, (LPCSTR)KwfGetAnswerName(record->remembered),
                 (LPCSTR)KwfGetAnswerName(record->forced));
    return record->remembered;
}

void CKwfMessageBoxTable::Persist(CWinApp* app) const
{
    if (app == nullptr)
        return;
    // Zeros are written too, so a cleared answer replaces the one stored earlier.
    for (const auto& r : m_records)
        if (r->flags & KWF_MB_PERSIST)
            app->WriteProfileInt(kSection, EntryName(r->id), r->remembered);
}

// The fullest set is MB_YESNOCANCEL with both "to All" flags, five codes, which fits the array of
// six.
int KwfGetButtonSet(UINT flags, int answers[6])
{
    int n = 0;
    auto add = [&](int a) { answers[n++] = a; };
    switch (flags & MB_TYPEMASK) {
    case MB_OK:
        add(IDOK);
        break;
    case MB_OKCANCEL:
        add(IDOK), add(IDCANCEL);
        break;
    case MB_ABORTRETRYIGNORE:
        add(IDABORT), add(IDRETRY), add(IDIGNORE);
        break;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        add(IDYES);
        if (flags & KWF_MB_YESTOALL)
            add(KWF_IDYESTOALL);
        add(IDNO);
        if (flags & KWF_MB_NOTOALL)
            add(KWF_IDNOTOALL);
        if ((flags & MB_TYPEMASK) == MB_YESNOCANCEL)
            add(IDCANCEL);
        break;
    case MB_RETRYCANCEL:
        add(IDRETRY), add(IDCANCEL);
        break;
    case MB_CANCELTRYCONTINUE:
        add(IDCANCEL), add(IDTRYAGAIN), add(IDCONTINUE);
        break;
    default:
        break;
    }
    return n;
}

// The index counts inserted buttons as well: for MB_YESNO with KWF_MB_YESTOALL, MB_DEFBUTTON2
// means "Yes to All". MB_DEFBUTTON3 on two buttons gives 2, not below the count, so 0.
int KwfGetDefaultButton(UINT flags, int buttonCount)
{
    int index = 0;
    switch (flags & MB_DEFMASK) {
    case MB_DEFBUTTON2: index = 1; break;
    case MB_DEFBUTTON3: index = 2; break;
    case MB_DEFBUTTON4: index = 3; break;
    case 0x400: index = 4; break;
    case 0x500: index = 5; break;
    default: break;
    }
    return index < buttonCount ? index : 0;
}

int KwfGetCheckBoxKind(UINT flags)
{
    if (flags & KWF_MB_ASKAGAIN)
        return 2;
    if (flags & KWF_MB_TELLAGAIN)
        return 1;
    return 0;
}

UINT KwfAddDefaultIcon(UINT flags)
{
    if (flags & MB_ICONMASK)
        return flags;
    switch (flags & MB_TYPEMASK) {
    case MB_OK:
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return flags | MB_ICONINFORMATION;
    case MB_OKCANCEL:
        return flags | MB_ICONEXCLAMATION;
    case MB_ABORTRETRYIGNORE:
    case MB_RETRYCANCEL:
        return flags | MB_ICONHAND;
    default:
        return flags;
    }
}

CString KwfGetButtonText(int answer, bool english)
{
    const ButtonText* t = FindText(answer);
    if (t == nullptr)
        return CString();
    if (english)
        return t->english;
    CString text;
    // A string missing from the resources falls back to the English text, so a known answer still
    // has a caption.
    if (!text.LoadString(t->stringId))
        text = t->english;
    return text;
}

CString KwfGetAnswerName(int answer)
{
    if (answer == 0)
        return "[Always Ask]";
    const ButtonText* t = FindText(answer);
    if (t == nullptr)
        return CString();
    CString name = t->english;
    name.Remove('&');
    return name;
}
