// The program's task table and the task bookkeeping of the tasks pane, free of window code:
// which tasks exist (by ProjectType), their names, hide keys and groups, the group and task
// records the pane is filled from, the switch between tasks and the choice of the start task.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonvix {

// HRESULT values of the pane's operations (kept numeric so this header needs no Windows headers).
constexpr std::int32_t kTaskOk = 0;
constexpr std::int32_t kTaskNoForm = 1;
constexpr std::int32_t kTaskFail = static_cast<std::int32_t>(0x80004005u); // E_FAIL

constexpr int kProjectTypeCount = 20;
// Profile values ("LastProjectType" missing) at or above this fall back to general settings.
constexpr int kNoLastProjectType = 20;
constexpr int kGeneralSettingsTask = 13;
constexpr int kInternetRadioTask = 0;
constexpr int kHelpTask = 15;

enum class TaskAction { None, Form, Player, OnlineSearch, LabelEditor, Help };

struct ProjectTypeInfo {
    int type;             // ProjectType, index of the table
    unsigned nameId;      // string id of the name and command id; 0 = never added
    const char* name;     // German name (as in the string table)
    const char* hideKey;  // profile integer in the empty section; 1 hides the task
    TaskAction action;    // a form page or an action
    unsigned groupId;     // string id of the group heading
};

// The table entry of a ProjectType, or nullptr outside 0..19 and for the unused numbers 17, 18.
const ProjectTypeInfo* FindProjectType(int type);
// The ProjectType whose name id (= command id) is commandId, or -1.
int ProjectTypeOfCommand(unsigned commandId);

struct TaskGroupDef {
    unsigned groupId;
    const char* text;
    std::vector<int> tasks; // order in the pane
};
// The four groups in pane order with their tasks in pane order.
const std::vector<TaskGroupDef>& TaskGroups();

struct TaskRecord {
    std::string name;
    int type = -1;
    unsigned nameId = 0;
    int paneTaskIndex = -1;
    int iconIndex = -1;
    int viewIndex = -1; // view of its form in the right pane's stack; -1 for an action
};

struct TaskGroupRecord {
    std::string text;
    int groupNumber = 0;
    int paneGroupIndex = -1;
    std::vector<TaskRecord> tasks;
};

// The pane's records and its current/previous task. Window work is done by callbacks so the
// view can wire the real pane, view stack and profile.
class TaskTable {
public:
    // Adds the form of a task to the right pane's view stack; returns its view index.
    std::function<int(int type)> addFormView;
    // True when the task is hidden (hide key 1, help without a help file).
    std::function<bool(int type)> isHidden;

    // 1 without adding for a type without a name, kTaskFail when the group holds it, else 0.
    std::int32_t AddTask(int groupNumber, int type);
    // The whole table in pane order (CreateTasks step 3).
    void AddAllTasks();

    struct Found {
        const TaskGroupRecord* group = nullptr;
        const TaskRecord* task = nullptr;
    };
    Found FindTask(int type) const;

    // What the pane shows: each group with at least one visible task, with its visible tasks.
    struct PaneGroup {
        const TaskGroupRecord* group;
        std::vector<const TaskRecord*> tasks;
    };
    std::vector<PaneGroup> VisibleLayout() const;
    // Stores the pane indices given by the pane while it is refilled (-1 for the hidden ones).
    TaskGroupRecord* MutableGroup(std::size_t i) { return i < m_groups.size() ? &m_groups[i] : nullptr; }
    const std::vector<TaskGroupRecord>& Groups() const { return m_groups; }

    struct SwitchResult {
        std::int32_t hr = kTaskFail;
        int highlight = -1;        // task to highlight in the pane
        int showView = -1;         // view index to show in the stack, -1 to leave it
        bool writeLastType = false; // store the type as "LastProjectType"
    };
    SwitchResult SetProjectType(int type);
    SwitchResult SwitchToPreviousTask();
    int Current() const { return m_current; }
    int Previous() const { return m_previous; }

private:
    std::vector<TaskGroupRecord> m_groups;
    int m_current = -1;
    int m_previous = -1;
};

// Whether a task is hidden: its hide key's profile value is exactly 1; the help task is also
// hidden when no help file (".chm" or ".pdf" beside the program) exists.
bool IsTaskHiddenBy(int type, std::optional<int> hideKeyValue, bool helpFileExists);

// The task shown at start: the command line's start task, else "StartWithProjectType" - 1,
// else "LastProjectType" (missing = 20), with 20 and above meaning general settings.
int ResolveStartTask(std::optional<int> commandLineTask, std::optional<int> startWithProjectType,
                     std::optional<int> lastProjectType);

// The player's program from the CD audio play command of the registry: quotes and the
// argument part removed, blanks trimmed; the folder is the text up to its last backslash.
struct PlayerCommand {
    std::string program;
    std::string folder;
};
std::optional<PlayerCommand> PlayerFromPlayCommand(const std::string& command);

} // namespace sonvix
