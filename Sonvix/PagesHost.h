// What the update, settings, views and about pages need from the running program: the
// application's values they show and change, and the tasks pane's hide and rebuild calls.
// The application fills it at start-up (values read in InitInstance, calls bound to the
// tasks pane view and to its own SwitchToPreviousTask); the pages read and write it.
#pragma once
#include <afx.h>

#include <functional>

namespace sonvix {

struct PagesHost {
    CString versionNo;        // HKLM "VersionNo"
    int updateCheck = 0;      // "Settings"/"UpdateCheck"
    int hideUpdates = 0;      // HKLM "HideUpdates"
    int bandwidth = 1000;     // "Settings"/"Bandwidth", kbit/s
    bool bufferUnderrunProtection = true;  // "Settings"/"BUP" is 1
    int trackPregap = 2;      // "Settings"/"AudioCDTrackPregap", seconds
    int startTask = -1;       // the command line's start task ("/fN"), -1 without

    // The tasks pane; unset calls fall back to the profile (hide keys) and do nothing else.
    std::function<bool(int type)> isTaskHidden;
    std::function<void(int type, bool hidden)> setTaskHidden;
    std::function<void()> rebuildTasks;
    std::function<void()> switchToPreviousTask;
    // Whether the help file exists beside the program; unset: the framework's search.
    std::function<bool()> helpFileExists;

    // Set where the application keeps these values itself: copies them into the record before
    // a page reads them, and back after a page changed them.
    std::function<void(PagesHost&)> pullFromApp;
    std::function<void(const PagesHost&)> pushToApp;
};

// The program's one record.
PagesHost& ProgramPagesHost();
// The record with the application's current values (pullFromApp run first).
PagesHost& PulledPagesHost();
// Hands the record's values back to the application (pushToApp).
void PushPagesHost();

// The tasks pane's answers, with the fallbacks above.
bool PageTaskHidden(int type);
void PageSetTaskHidden(int type, bool hidden);
bool PageHelpFileExists();
// The fallbacks: the task's hide key in the profile.
bool ProfileTaskHidden(int type);
void ProfileSetTaskHidden(int type, bool hidden);

} // namespace sonvix
