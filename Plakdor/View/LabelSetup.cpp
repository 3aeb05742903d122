/*
 * Finds, reads and writes the file of label templates and runs the dialogs that edit them. The
 * setup dialog's constructor picks the path and loads the list. Values then travel from the
 * controls into the edit members, from there into the current template, and by its name back into
 * the list. The combo's index doubles as the list index, so both must change together. The list is
 * written on OK and once more when the dialog object is destroyed, which also happens after
 * Cancel.
 */
#include "LabelSetup.h"

#include "resource.h"

#include <shlobj.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
const char kProfileEntry[] = "ActiveLabelType";
// 16 x 1,048,576 = 16,777,216 bytes; a larger file counts as unreadable and is not loaded.
constexpr DWORD kMaxFile = 16u << 20;

const UINT kTypeCombos[3] = {IDC_LS_A_TYPE, IDC_LS_B_TYPE, IDC_LS_C_TYPE};
// Edits of the positions (A left, A top, B left, ...) and their range in 0.1 mm.
const UINT kPosEdits[6] = {IDC_LS_A_LEFT, IDC_LS_A_TOP, IDC_LS_B_LEFT, IDC_LS_B_TOP, IDC_LS_C_LEFT, IDC_LS_C_TOP};

// Fifteen significant digits show 0.1 as "0.1"; seventeen would show 0.10000000000000001.
CString FormatValue(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// The edit's number within [lo, hi]; the old value when the text is not a number.
double ReadValue(CWnd* dlg, UINT id, double lo, double hi, double old)
{
    CString s;
    dlg->GetDlgItemText(id, s);
    char* end = nullptr;
    double v = strtod(s, &end);
    // strtod stops at the first character it cannot use, so "12mm" leaves *end at 'm' and keeps
    // the old value. The finite test turns away "inf" and "nan", which strtod accepts. Numbers out
    // of range are clamped: within 0..30000, "-5" becomes 0 and "40000" becomes 30000.
    if (s.IsEmpty() || !end || *end || !std::isfinite(v))
        return old;
    return v < lo ? lo : v > hi ? hi : v;
}
}  // namespace

CString PlakdorReadInstallDir()
{
    HKEY key = nullptr;
    CString dir;
    // The flag selects the 64-bit registry view, even for a 32-bit process.
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Morvent\\Sonvix", 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return dir;
    char buf[256] = {};
    // One byte less than the buffer: a registry string may be stored without its terminator, which
    // is then added at buf[size]. A longer value makes the query fail and the result stays empty.
    DWORD size = 255, type = 0;
    if (::RegQueryValueExA(key, "InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        buf[size < sizeof buf ? size : sizeof buf - 1] = 0;
        dir = buf;
    }
    ::RegCloseKey(key);
    return dir;
}

namespace {
bool FileExists(const CString& path)
{
    const DWORD a = ::GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

CString ProgramTemplatePath()
{
    char exe[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, so it is refused like a failure.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    CString dir(exe);
    // The + 1 keeps the backslash: in "C:\P\a.exe" the last one is at 4, and Left(5) gives
    // "C:\P\".
    return dir.Left(dir.ReverseFind('\\') + 1) + "labels.cde";
}

// The system's own text for an error code (without its line end).
CString SystemErrorText(DWORD code)
{
    char buf[512] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf, sizeof buf,
                     nullptr);
    CString text(buf);
    text.TrimRight();
    return text;
}
}  // namespace

CString UserTemplatePath()
{
    char appData[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) || !appData[0])
        return CString();
    return CString(appData) + "\\Morvent\\Sonvix2\\Plakdor\\labels.cde";
}

CString LabelTemplatePath()
{
    const CString dir = PlakdorReadInstallDir();
    // Joined without a separator, so the registry value has to end in a backslash.
    if (!dir.IsEmpty())
        return dir + "labels.cde";
    // On its own: never the bare name, which would land in whatever folder is current.
    const CString user = UserTemplatePath(), beside = ProgramTemplatePath();
    // The user's copy wins once it exists. When neither file exists the user's path is returned
    // all the same, so that the first save creates the file there.
    if (!FileExists(user) && FileExists(beside))
        return beside;
    return user;
}

TemplateFileState ReadTemplateFile(const char* path, std::vector<CLabelTemplate>& list)
{
    list.clear();
    if (!path || !*path)
        return TemplateFileState::kMissing;
    HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = ::GetLastError();
        // Only a file that is not there counts as missing. One that is locked or denied is
        // unreadable, which keeps WriteFile from replacing it while nothing has changed.
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? TemplateFileState::kMissing
                                                                      : TemplateFileState::kUnreadable;
    }
    LARGE_INTEGER size{};
    std::vector<uint8_t> data;
    bool ok = ::GetFileSizeEx(h, &size) && size.QuadPart <= kMaxFile;
    if (ok) {
        data.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file skips the read and leaves the verdict to the decoder; a short read counts
        // as a failure.
        ok = data.empty() || (::ReadFile(h, data.data(), DWORD(data.size()), &got, nullptr) && got == data.size());
    }
    ::CloseHandle(h);
    if (!ok || !DecodeLabelTemplates(data.data(), data.size(), list))
        return TemplateFileState::kUnreadable;
    return TemplateFileState::kRead;
}

// Writes a neighbour file ("labels.cde.new") and renames it over the target, so a failure while
// writing leaves the old file whole.
bool WriteTemplateFile(const char* path, const std::vector<CLabelTemplate>& list)
{
    const std::vector<uint8_t> bytes = EncodeLabelTemplates(list);
    CString tmp = CString(path) + ".new";
    HANDLE h = ::CreateFileA(tmp, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    bool ok = ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
    ok = ::FlushFileBuffers(h) && ok;
    ::CloseHandle(h);
    // The handle has to be closed by now: it was opened without delete sharing, which would make
    // the rename fail.
    if (ok)
        ok = ::MoveFileExA(tmp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) {
        // Deleting the temporary file may change the last error, which the caller shows to the
        // user, so it is kept across the call.
        const DWORD error = ::GetLastError();
        ::DeleteFileA(tmp);
        ::SetLastError(error);
    }
    return ok;
}

// ---- template name (228) -------------------------------------------------------------------
CTemplateNameDlg::CTemplateNameDlg(CWnd* parent) : CDialog(IDD_TEMPLATE_NAME, parent) {}

BOOL CTemplateNameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_TN_NAME, EM_LIMITTEXT, kMaxName, 0);
    SetDlgItemText(IDC_TN_NAME, m_name);
    return TRUE;
}

void CTemplateNameDlg::OnOK()
{
    GetDlgItemText(IDC_TN_NAME, m_name);
    // EM_LIMITTEXT restrains typing only, not text set by the program, so the length is checked
    // again.
    if (m_name.GetLength() > kMaxName)
        m_name = m_name.Left(kMaxName);
    CDialog::OnOK();
}

// ---- label setup (215) ---------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CLabelSetupDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_LS_TEMPLATE, OnTemplateChange)
    ON_BN_CLICKED(IDC_LS_NEW, OnNew)
    ON_BN_CLICKED(IDC_LS_ERASE, OnErase)
END_MESSAGE_MAP()

CLabelSetupDlg::CLabelSetupDlg(CWnd* parent) : CDialog(IDD_LABEL_SETUP, parent)
{
    CWinApp* app = AfxGetApp();
    // GetProfileInt returns an unsigned value; the cast turns a stored -1 back into -1 instead of
    // 4294967295.
    long long stored = app ? int(app->GetProfileInt("", kProfileEntry, 0)) : 0;
    m_path = LabelTemplatePath();
    m_fileState = ReadTemplateFile(m_path, m_list);
    // Only an index naming a template of the list counts (a negative one included).
    int index = ValidTemplateIndex(stored, m_list.size());
    m_active = index < 0 ? 0 : index;
    if (index >= 0)
        m_current = m_list[size_t(index)];
    // CurrentTemplate copies the edit members back into m_current. Filling them here lets it
    // return the stored positions even if the dialog is never shown.
    TakeEditsFrom(m_current);
}

CLabelSetupDlg::~CLabelSetupDlg()
{
    // Changes whose loss was told already are not told again.
    WriteFile(m_changed && !m_reported);
}

bool CLabelSetupDlg::WriteFile(bool report)
{
    if (m_fileState == TemplateFileState::kUnreadable && !m_changed)
        return true;  // a damaged file stays as it is
    const CString user = UserTemplatePath();
    // The user's copy lies in a folder of the program's own, made when first needed.
    auto writeUsers = [&] {
        ::SHCreateDirectoryExA(nullptr, user.Left(user.ReverseFind('\\')), nullptr);
        // The folder call's result is not tested, because an existing folder is reported as an
        // error too; the write decides.
        return WriteTemplateFile(user, m_list);
    };
    const bool isUsers = !user.IsEmpty() && m_path.CompareNoCase(user) == 0;
    bool ok = !m_path.IsEmpty() && (isUsers ? writeUsers() : WriteTemplateFile(m_path, m_list));
    DWORD error = ok ? 0 : ::GetLastError();
    // The user's copy steps in only when no install folder is registered. After a successful write
    // m_path moves to it, so later saves go straight there.
    if (!ok && !isUsers && !user.IsEmpty() && PlakdorReadInstallDir().IsEmpty()) {
        // The file beside the program cannot be written: the user's own copy takes over.
        if ((ok = writeUsers()))
            m_path = user;
        else
            error = ::GetLastError();
    }
    if (ok) {
        m_fileState = TemplateFileState::kRead;
        m_reported = false;
        return true;
    }
    if (report) {
        // Keeps the destructor, which tries the write again, from showing the same message twice.
        m_reported = true;
        CString text;
        text.Format("The label templates could not be saved to\n%s\n\n%s", m_path.IsEmpty() ? "(no folder)" : m_path.GetString(),
                    SystemErrorText(error).GetString());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
    return false;
}

void CLabelSetupDlg::TakeEditsFrom(const CLabelTemplate& t)
{
    const double pos[6] = {t.aLeft, t.aTop, t.bLeft, t.bTop, t.cLeft, t.cTop};
    for (int i = 0; i < 6; ++i)
        m_pos[i] = pos[i];
    m_calLeft = t.calibrationLeft;
    m_calTop = t.calibrationTop;
    m_types[0] = t.aType;
    m_types[1] = t.bType;
    m_types[2] = t.cType;
}

CLabelTemplate CLabelSetupDlg::CurrentTemplate()
{
    m_current.aLeft = m_pos[0];
    m_current.aTop = m_pos[1];
    m_current.bLeft = m_pos[2];
    m_current.bTop = m_pos[3];
    m_current.cLeft = m_pos[4];
    m_current.cTop = m_pos[5];
    m_current.calibrationLeft = m_calLeft;
    m_current.calibrationTop = m_calTop;
    return m_current;
}

void CLabelSetupDlg::ShowFields()
{
    TakeEditsFrom(m_current);
    for (int i = 0; i < 3; ++i) {
        // An unknown type clears the selection. StoreEdits then reads CB_ERR and leaves the type
        // as it was, so showing a template does not alter it.
        int t = m_types[i];
        SendDlgItemMessage(kTypeCombos[i], CB_SETCURSEL, t >= 0 && t <= kElementCoverBack ? t : -1, 0);
    }
    for (int i = 0; i < 6; ++i)
        SetDlgItemText(kPosEdits[i], FormatValue(m_pos[i]));
    SetDlgItemText(IDC_LS_CAL_LEFT, FormatValue(m_calLeft));
    SetDlgItemText(IDC_LS_CAL_TOP, FormatValue(m_calTop));
}

// Matches by name, not by m_active; a blank template shown for an empty list matches nothing and
// is dropped.
void CLabelSetupDlg::PutIntoList()
{
    for (CLabelTemplate& t : m_list)
        if (t.name == m_current.name)
            t = m_current;
}

void CLabelSetupDlg::StoreEdits()
{
    for (int i = 0; i < 3; ++i) {
        LRESULT sel = SendDlgItemMessage(kTypeCombos[i], CB_GETCURSEL, 0, 0);
        if (sel != CB_ERR)
            m_types[i] = int(sel);
    }
    for (int i = 0; i < 6; ++i)
        m_pos[i] = ReadValue(this, kPosEdits[i], 0, 30000, m_pos[i]);
    m_calLeft = ReadValue(this, IDC_LS_CAL_LEFT, -1000, 1000, m_calLeft);
    m_calTop = ReadValue(this, IDC_LS_CAL_TOP, -2000, 2000, m_calTop);
    m_current.aType = m_types[0];
    m_current.bType = m_types[1];
    m_current.cType = m_types[2];
    CurrentTemplate();
    PutIntoList();
}

BOOL CLabelSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The position in the combo is the element type, so the string ids must be consecutive and in
    // type order, and the combo must not sort.
    for (UINT combo : kTypeCombos)
        for (UINT id = IDS_ELEMENT_NOTHING; id <= IDS_ELEMENT_BACK; ++id) {
            CString s;
            s.LoadString(id);
            SendDlgItemMessage(combo, CB_ADDSTRING, 0, (LPARAM)(LPCSTR)s);
        }
    for (const CLabelTemplate& t : m_list)
        SendDlgItemMessage(IDC_LS_TEMPLATE, CB_ADDSTRING, 0, (LPARAM)t.name.c_str());
    if (ValidTemplateIndex(m_active, m_list.size()) >= 0) {
        m_current = m_list[size_t(m_active)];
        SendDlgItemMessage(IDC_LS_TEMPLATE, CB_SETCURSEL, m_active, 0);
    }
    ShowFields();
    return TRUE;
}

void CLabelSetupDlg::OnTemplateChange()
{
    // The combo already shows the new choice while m_current is still the old template, so the
    // edits must be stored before m_current is replaced.
    StoreEdits();
    int sel = int(SendDlgItemMessage(IDC_LS_TEMPLATE, CB_GETCURSEL, 0, 0));
    if (ValidTemplateIndex(sel, m_list.size()) < 0)
        return;
    m_active = sel;
    m_current = m_list[size_t(sel)];
    ShowFields();
}

void CLabelSetupDlg::OnNew()
{
    // Saves the edits of the template shown so far; they stay in the list even if the name dialog
    // is cancelled.
    StoreEdits();
    CTemplateNameDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    m_current = CLabelTemplate{};
    m_current.name = (LPCSTR)dlg.m_name;
    m_list.push_back(m_current);
    m_changed = true;
    m_reported = false;
    int index = int(m_list.size()) - 1;
    SendDlgItemMessage(IDC_LS_TEMPLATE, CB_ADDSTRING, 0, (LPARAM)m_current.name.c_str());
    SendDlgItemMessage(IDC_LS_TEMPLATE, CB_SETCURSEL, index, 0);
    m_active = index;
    ShowFields();
}

void CLabelSetupDlg::OnErase()
{
    int sel = int(SendDlgItemMessage(IDC_LS_TEMPLATE, CB_GETCURSEL, 0, 0));
    if (ValidTemplateIndex(sel, m_list.size()) < 0)
        return;
    if (MessageBox("Do you want to delete the selected template?", AfxGetAppName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    SendDlgItemMessage(IDC_LS_TEMPLATE, CB_DELETESTRING, sel, 0);
    // The same index leaves the combo and the list, which keeps the two in step.
    m_list.erase(m_list.begin() + sel);
    m_changed = true;
    m_reported = false;
    SendDlgItemMessage(IDC_LS_TEMPLATE, CB_SETCURSEL, 0, 0);
    m_active = 0;
    m_current = m_list.empty() ? CLabelTemplate{} : m_list.front();
    ShowFields();
}

void CLabelSetupDlg::OnOK()
{
    StoreEdits();
    m_current.calibrationLeft2 = m_current.calibrationLeft;
    m_current.calibrationTop2 = m_current.calibrationTop;
    // StoreEdits put the template into the list before the second calibration pair was set, so it
    // has to go in again.
    PutIntoList();
    // Set even without an edit: OK may thus replace an unreadable file, which WriteFile otherwise
    // leaves alone.
    m_changed = true;
    m_reported = false;
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt("", kProfileEntry, m_active);
    // Kept at once: the user learns here, not when the program ends, when they cannot be.
    WriteFile(true);
    CDialog::OnOK();
}
