// The seam between the main program's shell (application, main frame, tasks pane) and the
// pages and windows built elsewhere. Most entries are filled by a page and called by the shell
// at the right moment; the last few are filled by the shell and called by the pages. An empty
// hook does nothing (or reports "not handled"). A page fills its hooks when it is constructed
// or from a static initialiser in a file the program links anyway (for example the page's own
// .cpp, which the task table references).
#pragma once
#include <afxwin.h>

#include <functional>

class CDSLibHttpRadio2;

namespace sonvix {

struct ProgramHooks {
    // Start-up, update check: the update dialog run modally; interactive is true when the user
    // asked for it (first start, answered Yes), false for the silent check ("UpdateCheck").
    std::function<void(bool interactive)> runUpdateDialog;

    // Idle time: save the station list when it is marked changed (the radio form).
    std::function<void()> idleSave;
    // A file handed to the program (second start, shell open, DDE): the radio form imports it
    // as a station list. Called after the switch to the internet radio task.
    std::function<void(const char* path)> openLocation;
    // The sample source of the visualisation window: the radio object of the current station,
    // else of the first running one, else none.
    std::function<CDSLibHttpRadio2*()> visualisationSource;
    // The online station search dialog (modal), task "Online Suche".
    std::function<void()> onlineSearch;
    // Tray: start or stop saving the title that plays (after the switch to the radio task).
    std::function<void()> toggleRecording;
    // Close: stop the station that plays (recording stations go on).
    std::function<void()> stopOnClose;

    // The visualisation window under the tasks pane (created only without a start task):
    // create it as a child of the tasks pane view (id 111, first rectangle 0,0,10,10) that
    // shows the samples of the given source; restore the last visualisation at start; stop it
    // at close; whether it is in full screen and whether a visualisation preset is selected
    // (the pane's layout follows them).
    std::function<CWnd*(CWnd* parent, UINT id, const RECT& rect, std::function<CDSLibHttpRadio2*()> source)>
        createVisualisation;
    std::function<void()> restoreVisualisation;
    std::function<void()> stopVisualisation;
    std::function<bool()> visualisationFullScreen;
    std::function<bool()> visualisationPresetSelected;

    // ---- filled by the shell, called by the pages and windows ----
    // The tasks pane view places its pane and the visualisation window anew (after the window
    // changed its preset or its full-screen state); nothing while there is no view.
    std::function<void()> layOutTasksPane;
    // The visualisation window under the tasks pane; null while there is none.
    std::function<CWnd*()> tasksPaneVisualisation;
};

// The program's hooks (one record for the process).
ProgramHooks& Hooks();

} // namespace sonvix
