// The "Internetradio" page's commands, their enabling, keys, play history, station scan and
// the favourites selector (see IRadioForm.h).
#include "IRadioForm.h"

#include <algorithm>

#include <KwHttpRadio2.h>

#include "DSLibHttpRadio2.h"
#include "KWFAppUtil.h"
#include "KWFResource.h"
#include "RadioCommon.h"
#include "RadioFormHost.h"
#include "RadioFormLogic.h"
#include "RadioListDialogs.h"
#include "RadioSettings.h"
#include "RadioStation.h"
#include "StationDialogs.h"

namespace {

bool KeyDown(int vk)
{
    return (::GetAsyncKeyState(vk) & 0x8000) != 0;
}

// Keeps the window messages running for the given time, so any handler may run before it returns
// and callers must read state such as the selection afresh. The unsigned subtraction survives the
// wrap of the tick counter: a start of 0xFFFFFFF0 and a present value of 0x10 give 32 ms.
void PumpFor(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < ms) {
        // The short sleep on an empty queue keeps the wait from taking a whole processor core.
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::Sleep(5);
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

void PumpPending()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

}  // namespace

// ---- playing --------------------------------------------------------------------------------

void CIRadioForm::PlaySelected()
{
    if (m_list.GetSafeHwnd() == nullptr || m_list.GetNextItem(-1, LVNI_SELECTED) < 0)
        return;
    CheckMusicFolder();
    RadioStation* station = m_list.GetStation(-1, true);
    RadioStation* current = m_list.GetCurrentStation();
    // Playing the station that is already current does nothing. A restart therefore needs
    // StopPlayback first, which clears the current station; the double click does just that.
    if (station == nullptr || station == current)
        return;
    // Choosing a station by hand cuts off the way forward, as in a browser: with history A, B, C
    // and B playing after a step back, C is dropped. The size test always leaves one entry.
    while (m_history.size() >= 2 && m_history.back()->pStation != current)
        m_history.pop_back();
    SetSaveTitleAvailable(false);
    RadioFormHost().SetTrayState(RADIO_TRAY_NOTHING);
    station->Play(this);
}

// Puts the page back to idle. The current station is reached through the list, so it has to be
// stopped before SetCurrentStation(nullptr) lets go of it. Entries in m_recording are not touched
// here.
void CIRadioForm::StopPlayback()
{
    if (s_pProgramPage == nullptr)
        return;
    if (RadioStation* current = m_list.GetCurrentStation())
        current->StopPlaying();
    SetLabelText(m_name, " ");
    ShowNameAndTitle(nullptr, "");
    SetLabelText(m_info, " ");
    m_list.SetCurrentStation(nullptr);
    SetSaveTitleAvailable(false);
    SetSaveTitleMode(false);
}

// Plays an entry without looking at the selection and without cutting the history, which is what
// lets PlayNext and PlayPrevious walk back and forth.
void CIRadioForm::PlayEntry(StationEntry* entry)
{
    if (entry == nullptr)
        return;
    // The new object's address is not kept here: the call of Play below relies on the constructor
    // having entered the object in entry->pStation.
    if (entry->pStation == nullptr)
        new RadioStation(entry);
    SetSaveTitleAvailable(false);
    RadioFormHost().SetTrayState(RADIO_TRAY_NOTHING);
    entry->pStation->Play(this);
}

void CIRadioForm::PlayNext()
{
    RadioStation* current = m_list.GetCurrentStation();
    if (m_history.size() < 2 || current == nullptr || m_history.back()->pStation == current)
        return;
    // Searches from the newest entry down, so a station that occurs twice counts at its latest
    // place: with A, B, A, C and A playing, the index found is 2 and C comes next.
    for (size_t i = m_history.size(); i-- > 0;) {
        if (m_history[i] != current->GetEntry())
            continue;
        if (i + 1 >= m_history.size() || m_history[i + 1] == nullptr)
            return;
        StationEntry* target = m_history[i + 1];
        if (m_list.SelectEntry(target) != S_OK)
            return;  // hidden by the favourite filter
        PlayEntry(target);
        return;
    }
}

void CIRadioForm::PlayPrevious()
{
    RadioStation* current = m_list.GetCurrentStation();
    // At the front of the history there is nothing to go back to. Without a current station the
    // way stays open, because the last entry can then be played again.
    if (m_history.size() < 2 || (current != nullptr && m_history.front()->pStation == current))
        return;
    StationEntry* target = nullptr;
    if (current == nullptr) {
        target = m_history.back();  // nothing plays: the last station of the history
    } else {
        // With history A, B, C and C playing, the match is at index 2 and the target is B. A match
        // at index 0, or none at all, leaves the target null and nothing changes.
        for (size_t i = m_history.size(); i-- > 0;) {
            if (m_history[i] == current->GetEntry()) {
                target = i > 0 ? m_history[i - 1] : nullptr;
                break;
            }
        }
    }
    if (target == nullptr)
        return;
    m_list.SelectEntry(target);  // a hidden station plays all the same
    PlayEntry(target);
}

// ---- recording ------------------------------------------------------------------------------

void CIRadioForm::ToggleRecord()
{
    // A recording on the selected station turns the command into a stop for the whole selection,
    // after a question. Otherwise a recording starts for one station.
    RadioStation* existing = m_list.GetStation(-1, false);
    if (existing != nullptr && existing->IsRecording()) {
        StopSelectedRecordings(true);
        return;
    }
    if (m_list.GetNextItem(-1, LVNI_SELECTED) < 0)
        return;
    CheckMusicFolder();
    RadioStation* station = m_list.GetStation(-1, true);
    if (station == nullptr)
        return;
    // In quick mode the recording gets its length in seconds; in other modes -1 is passed in place
    // of a length.
    const int duration =
        m_schedule.m_nMode == CScheduleData::MODE_QUICK ? int(m_schedule.GetQuickDurationSeconds()) : -1;
    station->Record(this, m_strMusicFolder, m_strSavingPattern, duration);
}

void CIRadioForm::StopSelectedRecordings(bool ask)
{
    if (m_recording.empty())
        return;
    // KillTimer does not take back a tick that is already queued. Dispatching the pending messages
    // lets such a tick run now, before the loop walks the stations.
    KillTimer(TIMER_RECORDING);
    PumpPending();
    bool asked = false;
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
        RadioStation* station = m_list.GetStation(row, false);
        if (station == nullptr || !station->IsRecording())
            continue;
        // One question covers the whole selection. It comes at the first recording row, before
        // anything has been stopped, so a No leaves all recordings running. The loop is left with
        // break, not return, because the timer must be started again below.
        if (ask && !asked) {
            asked = true;
            if (RadioFormHost().MessageBox(IDS_RADIO_ASK_STOP_RECORDING, MB_ICONINFORMATION | MB_YESNO) != IDYES)
                break;
        }
        station->StopRecording();
        // A station whose radio object is gone (released on an error, e.g. a start refused
        // for bandwidth) reports no end any more: it leaves the recording list here.
        if (station->GetRadio() == nullptr)
            RemoveRecording(station);
    }
    if (GetSafeHwnd() != nullptr)
        SetTimer(TIMER_RECORDING, 1000, nullptr);
}

void CIRadioForm::StopUntimedRecordings()
{
    KillTimer(TIMER_RECORDING);
    // Works on a copy, because m_recording shrinks inside the loop and erasing from it would
    // invalidate the iterators.
    const std::vector<RadioStation*> stations = m_recording;
    for (RadioStation* station : stations) {
        if (station->IsTimed())
            continue;
        station->StopRecording();
        // Erase with remove does no harm if the station has already left the list by the time
        // StopRecording returns.
        m_recording.erase(std::remove(m_recording.begin(), m_recording.end(), station), m_recording.end());
    }
    // While timed recordings go on, the question for closing the program stays as it is; it is
    // cleared only when the last recording has gone.
    if (m_recording.empty())
        RadioFormHost().SetPendingCloseQuestion("");
    SetTimer(TIMER_RECORDING, 1000, nullptr);
}

void CIRadioForm::OnStopRecord()
{
    // With Shift held, all untimed recordings of the page stop, selected or not, and no question
    // is asked.
    if (KeyDown(VK_SHIFT))
        StopUntimedRecordings();
    else
        StopSelectedRecordings(true);
}

void CIRadioForm::ToggleSaveTitle()
{
    RadioStation* current = m_list.GetCurrentStation();
    CDSLibHttpRadio2* radio = current != nullptr ? current->GetRadio() : nullptr;
    // The program's toggleRecording hook also calls this method, past any button state, so
    // availability has to be tested here too.
    if (radio == nullptr || !m_bSaveTitleAvailable)
        return;
    HttpRadioState state = {};
    if (FAILED(radio->GetState(&state)) || !state.state[HTTPRADIO_STATE_RUNNING])
        return;
    const bool on = !m_bSaveTitleOn;
    SetSaveTitleMode(on);
    radio->StartRecording(on);
}

void CIRadioForm::ToggleMute()
{
    RadioStation* current = m_list.GetCurrentStation();
    CDSLibHttpRadio2* radio = current != nullptr ? current->GetRadio() : nullptr;
    if (radio == nullptr)
        return;
    HttpRadioState state = {};
    if (FAILED(radio->GetState(&state)) || !state.state[HTTPRADIO_STATE_RUNNING])
        return;
    // The mute state is read from the radio object each time and not kept in the page.
    const bool muted = state.state[HTTPRADIO_STATE_OWNER] != 0;
    radio->SetMute(!muted);
    // The variable holds the state before the switch, so the picture matches the new one: a
    // station that was audible now gets the muted image.
    m_mute.LoadImages(muted ? IDB_RADIO_SOUND_ON : IDB_RADIO_MUTED, IDP_KWF_PUSHBUTTON, 1);
    m_mute.Invalidate();
}

// ---- the list ------------------------------------------------------------------------------

void CIRadioForm::DeleteSelected()
{
    CRadioWaitCursor wait;
    int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // Taken before any row goes, this count bounds the loop: each pass handles one selected row,
    // whether it is deleted or skipped.
    const int count = int(m_list.GetSelectedCount());
    for (int handled = 0; handled < count && row >= 0; ++handled) {
        StationEntry* entry = m_list.GetEntry(row);
        RadioStation* station = entry != nullptr ? entry->pStation : nullptr;
        // A station that still has its radio object is in use and stays in the list; the loop goes
        // on with the next selected row.
        if (station != nullptr && station->GetRadio() != nullptr) {
            TraceMessage(g_Trace, RADIO_TRACE,
                         " Station('%s') couldn't deleted because it has references to other objects!\n",
                         (LPCSTR)entry->strUrl);
            row = m_list.GetNextItem(row, LVNI_SELECTED);
            continue;
        }
        // The page, the schedule and the history hold pointers to the station or its entry. They
        // must all let go before DeleteRow removes the row, or they would point to freed objects.
        if (station != nullptr) {
            ForgetStation(station);
            delete station;
        }
        m_schedule.ForgetStationEntry(entry);
        m_history.erase(std::remove(m_history.begin(), m_history.end(), entry), m_history.end());
        if (m_list.DeleteRow(row) == 1)
            break;
        // The rows below have moved up by one, and GetNextItem starts after the index it is given.
        // After deleting row 3 the search starts from 2 and so looks at the new row 3; after row 0
        // it starts from -1, the top.
        row = m_list.GetNextItem(row - 1, LVNI_SELECTED);
    }
}

void CIRadioForm::OnImport()
{
    CFileDialog dlg(TRUE, "pls", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    "Senderlisten (*.pls;*.m3u)|*.pls;*.m3u|Alle Dateien (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK)
        m_list.Import(dlg.GetPathName());
}

void CIRadioForm::OnAddUrl()
{
    CAddStationDlg dlg(this);
    if (dlg.DoModal() == IDOK)
        m_list.AddUrl(dlg.m_strUrl);
}

void CIRadioForm::OnProperties()
{
    m_list.Properties(-1);
}

void CIRadioForm::OnUpdateList()
{
    CDlgInternetUpdatePlaylist dlg(this, &m_list);
    dlg.DoModal();
}

void CIRadioForm::OnSearch()
{
    m_list.Search();
}

void CIRadioForm::OnOnlineSearch()
{
    CStationOnlineSearchDlg dlg(this);
    dlg.DoModal();
}

void CIRadioForm::OnExport()
{
    CFileDialog dlg(FALSE, "pls", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "Senderlisten (*.pls)|*.pls||",
                    this);
    if (dlg.DoModal() == IDOK)
        m_list.Export(dlg.GetPathName(), false);
}

void CIRadioForm::OnExportSelection()
{
    CFileDialog dlg(FALSE, "pls", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "Senderlisten (*.pls)|*.pls||",
                    this);
    if (dlg.DoModal() == IDOK)
        m_list.Export(dlg.GetPathName(), true);
}

BOOL CIRadioForm::OnListDblClk(UINT, NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // Stopping first clears the current station, so a double click on the playing station restarts
    // it instead of being ignored by PlaySelected.
    StopPlayback();
    PlaySelected();
    return TRUE;
}

BOOL CIRadioForm::OnListClick(UINT, NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (StationEntry* entry = m_list.GetEntry(-1))
        m_settings.m_strSelectedUrl = entry->strUrl;
    return FALSE;
}

BOOL CIRadioForm::OnListKeyDown(UINT, NMHDR*, LRESULT* pResult)
{
    // Keys are taken before the list sees them (PreTranslateMessage).
    *pResult = 0;
    return FALSE;
}

BOOL CIRadioForm::PreTranslateMessage(MSG* pMsg)
{
    // Windows sends Alt combinations, and also F10 alone, as WM_SYSKEYDOWN. The message type
    // therefore doesn't tell whether Alt is down; bit 29 of lParam does.
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && m_list.GetSafeHwnd() != nullptr &&
        pMsg->hwnd == m_list.m_hWnd) {
        if (HandleListKey(UINT(pMsg->wParam), (pMsg->lParam & (1 << 29)) != 0))
            return TRUE;
    }
    return CVixFormView::PreTranslateMessage(pMsg);
}

// Returns true when the key was used, and PreTranslateMessage then keeps it from the list. The
// order of the tests matters: Ctrl+F10 must be tested before plain F10, or it would play the next
// station instead of switching the scan.
bool CIRadioForm::HandleListKey(UINT vk, bool alt)
{
    const bool ctrl = KeyDown(VK_CONTROL);
    const bool listFocused = ::GetFocus() == m_list.m_hWnd;
    // Moves the selection by one row and plays it. At either end the selection stays: in a list of
    // 10 rows, row 9 plus 1 gives 10 and is refused. PlaySelected reads the selection after the
    // 300 ms, so a change made by a message in that time counts.
    auto moveAndPlay = [this](int step) {
        const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
        const int target = row + step;
        if (row >= 0 && target >= 0 && target < m_list.GetItemCount())
            m_list.SelectOnly(target);
        PumpFor(300);
        PlaySelected();
    };
    if (alt && vk == VK_RETURN) {
        m_list.Properties(-1);
    } else if (alt && vk == 'S') {
        CRadioWaitCursor wait;
        if (m_list.GetStationList() != nullptr)
            m_list.GetStationList()->Save();
    } else if (vk == VK_DELETE && listFocused) {
        DeleteSelected();
    } else if (ctrl && vk == 'F') {
        m_list.Search();
    } else if (vk == VK_F3) {
        m_list.SearchAgain();
    } else if (ctrl && vk == VK_F10) {
        ToggleScan();
    } else if (ctrl && vk == 'A' && listFocused) {
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    } else if ((ctrl && (vk == VK_RETURN || vk == 'P')) || vk == VK_SPACE) {
        PlaySelected();
    } else if (ctrl && vk == 'R') {
        ToggleRecord();
    } else if (vk == VK_BROWSER_BACK || vk == VK_F9) {
        PlayPrevious();
    } else if (vk == VK_BROWSER_FORWARD || (vk == VK_F10 && ::GetKeyState(VK_SHIFT) >= 0)) {
        // Shift+F10 stays the keyboard's way to the context menu (the state of Shift as the
        // key message saw it).
        PlayNext();
    } else if (vk == VK_VOLUME_MUTE || (ctrl && vk == 'M')) {
        ToggleMute();
    } else if (vk == VK_MEDIA_PLAY_PAUSE) {
        PlaySelected();
    } else if (ctrl && vk == 'X') {
        // Ends playback and the untimed recordings together; timed recordings go on.
        StopPlayback();
        StopUntimedRecordings();
    } else if (vk == VK_MEDIA_STOP || (ctrl && vk == 'S')) {
        StopPlayback();
    } else if (vk == VK_MEDIA_NEXT_TRACK || vk == VK_F8) {
        moveAndPlay(1);
    } else if (vk == VK_MEDIA_PREV_TRACK || vk == VK_F7) {
        moveAndPlay(-1);
    } else if (vk == VK_BROWSER_FAVORITES) {
        OnFavorites();
    } else if (vk == VK_BROWSER_SEARCH || vk == VK_F2 || (ctrl && vk == 'O')) {
        OnOnlineSearch();
    } else {
        return false;
    }
    return true;
}

// ---- station scan ---------------------------------------------------------------------------

void CIRadioForm::ToggleScan()
{
    // Switching the scan off leaves the station it has reached playing.
    if (m_bScan) {
        KillTimer(TIMER_SCAN);
        m_bScan = false;
        return;
    }
    // The lower limit of 1 matters because a negative setting would turn into a huge interval when
    // cast to UINT.
    SetTimer(TIMER_SCAN, UINT(std::max(1, radiosettings::GetInt("ScanInterval", 10000))), nullptr);
    m_bScan = true;
    // The selected station plays at once; the first tick then moves on to the row below it.
    PlaySelected();
}

void CIRadioForm::ScanTick()
{
    CStationList* list = m_list.GetStationList();
    // The counter is tested before it is raised, so counts 0, 10 and 20 save the list: the first
    // tick, the eleventh and so on.
    if (m_nScanTick++ % 10 == 0 && list != nullptr)
        list->Save();
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // The scan ends at the last row, or when nothing is selected: with 5 rows and row 4 selected,
    // 5 < 5 fails. The list is saved once more and the counter reset, so the next scan saves on
    // its first tick again.
    if (row >= 0 && row + 1 < m_list.GetItemCount()) {
        m_list.SelectOnly(row + 1);
        PlaySelected();
        return;
    }
    if (list != nullptr)
        list->Save();
    KillTimer(TIMER_SCAN);
    m_nScanTick = 0;
    m_bScan = false;
}

// ---- favourites -----------------------------------------------------------------------------

namespace {

// Gives null when the toolbar has no window, lacks the command or holds another kind of button for
// it, so callers have to test the result.
CBCGToolbarComboBoxButton* FavoriteCombo(CBCGToolBar& bar)
{
    if (bar.GetSafeHwnd() == nullptr)
        return nullptr;
    const int index = bar.CommandToIndex(ID_RADIO_SELECT_FAVORITE);
    return index >= 0 ? dynamic_cast<CBCGToolbarComboBoxButton*>(bar.GetButton(index)) : nullptr;
}

}  // namespace

// Rebuilds the selector. A mask of -1 keeps the present choice; any other mask is selected
// afterwards by a posted message.
HRESULT CIRadioForm::FillFavorites(LONG mask)
{
    CBCGToolbarComboBoxButton* combo = FavoriteCombo(m_toolbar);
    CStationList* list = m_list.GetStationList();
    if (combo == nullptr || list == nullptr)
        return E_FAIL;
    CString remembered;
    // The choice is remembered by name, because positions and masks can shift when favourites are
    // removed.
    if (mask == -1 && combo->GetCurSel() >= 0)
        remembered = combo->GetItem(-1);
    combo->RemoveAllItems();
    combo->AddItem(LoadText(IDS_FAV_SHOW_ALL), 0);
    combo->AddItem(LoadText(IDS_FAV_SEARCH_RESULTS), radioform::kSearchResultMask);
    // Favourite n carries bit n-1 as its item data, so favourite 1 has mask 1 and favourite 3 has
    // mask 4. The entries' dwFavorites is cleared with masks of the same layout.
    for (int n = 1; n <= list->GetFavoriteCount() && n <= radioform::kMaxFavorites; ++n)
        combo->AddItem(list->GetFavoriteName(n), DWORD_PTR(1u << (n - 1)));
    if (mask == -1) {
        // If the remembered favourite has gone, the selector falls back to showing all stations.
        if (remembered.IsEmpty() || !combo->SelectItem(LPCSTR(remembered)))
            combo->SelectItem(0, FALSE);
    } else {
        combo->SelectItem(0, FALSE);
        // The cast to DWORD first keeps a mask with the top bit set from being sign-extended in a
        // 64-bit WPARAM.
        PostMessage(WM_RADIO_SELECT_FAVORITE, WPARAM(DWORD(mask)), 0);
    }
    return S_OK;
}

// Selects the item whose data equals the mask in wParam and applies it. An unknown mask falls back
// to the first item, which is applied as well; the result tells the two cases apart.
LRESULT CIRadioForm::OnSelectFavorite(WPARAM wParam, LPARAM)
{
    CBCGToolbarComboBoxButton* combo = FavoriteCombo(m_toolbar);
    bool found = false;
    if (combo != nullptr) {
        for (int i = 0; i < int(combo->GetCount()); ++i) {
            if (DWORD(combo->GetItemData(i)) == DWORD(wParam)) {
                combo->SelectItem(i, FALSE);
                found = true;
                break;
            }
        }
        if (!found)
            combo->SelectItem(0, FALSE);
    }
    ApplyFavorite();
    return found ? 1 : 0;
}

void CIRadioForm::ApplyFavorite()
{
    CRadioWaitCursor wait;
    CBCGToolbarComboBoxButton* combo = FavoriteCombo(m_toolbar);
    // The selector decides the filter, and without a selector the mask is 0. The same value is
    // stored as the setting, so filter and setting agree.
    const DWORD mask = combo != nullptr ? DWORD(combo->GetItemData(-1)) : 0;
    m_list.SetFavoriteFilter(mask);
    radiosettings::SetInt("Favorite", int(mask));
}

void CIRadioForm::OnFavorites()
{
    CFavoritesDlg dlg(m_list.GetStationList(), this);
    if (dlg.DoModal() != IDOK)
        return;
    // Refilling can change the choice if its favourite was removed, so the filter has to be taken
    // from the selector afterwards, not before.
    FillFavorites(-1);
    ApplyFavorite();
}

void CIRadioForm::OnNewFavorite()
{
    CFavoritesDlg dlg(m_list.GetStationList(), this);
    dlg.m_bNewFavorite = TRUE;
    if (dlg.DoModal() != IDOK)
        return;
    if (dlg.m_nNewFavorite >= 0)
        m_list.JoinFavorite(dlg.m_nNewFavorite);
    FillFavorites(-1);
    ApplyFavorite();
}

void CIRadioForm::OnJoinFavorite(UINT nID)
{
    // The command number carries the favourite: command 100 gives 0 and command 103 gives 3.
    m_list.JoinFavorite(int(nID) - 100);
}

void CIRadioForm::OnRemoveFavorite()
{
    // The filter in force names the favourite to leave: with filter 4, an entry with mask 6 keeps
    // 2. With a filter of 0 the entries stay as they are.
    const DWORD mask = m_list.GetFavoriteFilter();
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
        if (StationEntry* entry = m_list.GetEntry(row))
            entry->dwFavorites &= ~mask;
    if (m_list.GetStationList() != nullptr)
        m_list.GetStationList()->SetModified();
    // Posted, so that the selector's command runs only after this handler has returned.
    PostMessage(WM_COMMAND, ID_RADIO_SELECT_FAVORITE, 0);
}

// ---- enabling -----------------------------------------------------------------------------

void CIRadioForm::OnUpdateOneSelected(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_list.GetSafeHwnd() != nullptr && m_list.GetSelectedCount() == 1);
}

void CIRadioForm::OnUpdateAnySelected(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_list.GetSafeHwnd() != nullptr && m_list.GetSelectedCount() >= 1);
}

void CIRadioForm::OnUpdateRange(CCmdUI* pCmdUI)
{
    OnUpdateAnySelected(pCmdUI);
}

void CIRadioForm::OnUpdateAlways(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CIRadioForm::OnUpdateStop(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_list.GetCurrentStation() != nullptr);
}

void CIRadioForm::OnUpdateStopRecord(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_recording.empty());
}

void CIRadioForm::OnUpdatePrevious(CCmdUI* pCmdUI)
{
    RadioStation* current = m_list.GetCurrentStation();
    // The same condition as the guard in PlayPrevious; the two must be changed together, or the
    // button would offer a step that does nothing.
    pCmdUI->Enable(m_history.size() >= 2 && (current == nullptr || m_history.front()->pStation != current));
}

void CIRadioForm::OnUpdateNext(CCmdUI* pCmdUI)
{
    RadioStation* current = m_list.GetCurrentStation();
    // Mirrors the guard in PlayNext. The step can still be refused there when the next station is
    // hidden by the filter.
    pCmdUI->Enable(m_history.size() >= 2 && current != nullptr && m_history.back()->pStation != current);
}
