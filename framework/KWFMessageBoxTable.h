// Registered message boxes of the application and their remembered answers, and the
// rules that turn message-box flags into buttons, default button, check box and icon.
#pragma once

#include <afxwin.h>

#include <memory>
#include <vector>

// Framework flag bits in the upper byte, combined with the MB_ flags.
enum : UINT {
    KWF_MB_ASKAGAIN = 0x01000000,  // check box "don't ask me again" (wins over the next)
    KWF_MB_TELLAGAIN = 0x02000000, // check box "don't tell me again"
    KWF_MB_YESTOALL = 0x04000000,  // "Yes to All" after "Yes"
    KWF_MB_NOTOALL = 0x08000000,   // "No to All" after "No"
    KWF_MB_ENGLISH = 0x10000000,   // built-in English texts
    KWF_MB_PERSIST = 0x20000000,   // answer kept in profile section "MessageBoxes"
    KWF_MB_NOBEEP = 0x80000000,
};

enum { KWF_IDYESTOALL = 12, KWF_IDNOTOALL = 13 };

struct KwfMessageBoxRecord {
    UINT id = 0;
    UINT flags = 0;
    int remembered = 0; // 0: none
    int forced = 0;     // 0: none; replaces a remembered answer
    CString text;
};

class CKwfMessageBoxTable {
public:
    // No effect when the id is registered already. The text is loaded for the id; with
    // KWF_MB_PERSIST the remembered answer is read from the profile (entry = id in decimal).
    // Returns whether a record was added.
    bool Register(UINT id, UINT flags, int forced, CWinApp* app);
    KwfMessageBoxRecord* Find(UINT id);
    // The answer to give without showing the box, 0 when the box must be shown. A forced
    // answer replaces the remembered one (and stays remembered).
    int AutoAnswer(UINT id);
    // Every persistent record writes its remembered answer to the profile.
    void Persist(CWinApp* app) const;
    size_t Count() const { return m_records.size(); }

private:
    std::vector<std::unique_ptr<KwfMessageBoxRecord>> m_records;
};

// Answer codes of the buttons for the MB_ type and framework flags, left to right; 0 for a
// type outside the table (no box is shown then).
int KwfGetButtonSet(UINT flags, int answers[6]);
// Index of the default button from the MB_DEFBUTTON field; 0 when not below the count.
int KwfGetDefaultButton(UINT flags, int buttonCount);
// 2 ask, 1 tell, 0 none.
int KwfGetCheckBoxKind(UINT flags);
// The flags with the icon a box of that type gets when it has none.
UINT KwfAddDefaultIcon(UINT flags);
// Button text of an answer (English or from the string table); the name used in traces
// is the English text without the ampersand ("[Always Ask]" for 0).
CString KwfGetButtonText(int answer, bool english);
CString KwfGetAnswerName(int answer);
