// The task table and the pane's task bookkeeping (see ProjectTypeTable.h).
#include "ProjectTypeTable.h"

#include <algorithm>
#include <array>

namespace sonvix {
namespace {

// Keeps the fixed list of tasks and their groups, builds the pane's records from it, switches
// between tasks and works out the start task. AddAllTasks walks TaskGroups and hands each pair to
// AddTask, which checks the table and fills m_groups. FindTask, VisibleLayout and SetProjectType
// read those records, so a switch fails until its task has been added. The functions after the
// class methods keep no state and work from their arguments alone.
constexpr unsigned kGroupMain = 2006, kGroupTools = 2009, kGroupSettings = 2011, kGroupHelp = 2015;

// Indexed by ProjectType; 17 and 18 are unused numbers.
const std::array<ProjectTypeInfo, kProjectTypeCount> kTable = {{
    {0, 2072, "Internetradio", "HideIRadio", TaskAction::Form, kGroupMain},
    {1, 2070, "Audio aufzeichnen", "HideCapture", TaskAction::Form, kGroupMain},
    {2, 2069, "Audiodateien bearbeiten", "HideEdit", TaskAction::Form, kGroupMain},
    {3, 2068, "CD Kopieren", "HideCopyCD", TaskAction::Form, kGroupMain},
    {4, 2071, "Audio konvertieren", "HideConvert", TaskAction::Form, kGroupMain},
    {5, 0, nullptr, "HideDummy", TaskAction::None, kGroupTools},
    {6, 2067, "CD/DVD erstellen", "HideRecord", TaskAction::Form, kGroupMain},
    {7, 0, nullptr, "HideCustomURL", TaskAction::None, kGroupHelp},
    {8, 2073, "Player", "HidePlayer", TaskAction::Player, kGroupTools},
    {9, 2084, "Online Suche", "HideGlobalSearch", TaskAction::OnlineSearch, kGroupTools},
    {10, 2074, "Medium l\xF6schen", "HideEraseRW", TaskAction::Form, kGroupTools},
    {11, 2075, "Plakdor", "HidePlakdor", TaskAction::LabelEditor, kGroupTools},
    {12, 2077, "Audio auslesen", "HideProfiles", TaskAction::Form, kGroupMain},
    {13, 2076, "Allgemein", "HideGeneral", TaskAction::Form, kGroupSettings},
    {14, 2078, "Ansicht", "HideView", TaskAction::Form, kGroupSettings},
    {15, 2079, "Hilfe", "HideHelp", TaskAction::Help, kGroupHelp},
    {16, 2080, "Update", "HideUpdate", TaskAction::Form, kGroupHelp},
    {17, 0, nullptr, nullptr, TaskAction::None, 0},
    {18, 0, nullptr, nullptr, TaskAction::None, 0},
    {19, 2083, "Info \xFC" "ber...", "HideAbout", TaskAction::Form, kGroupHelp},
}};

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // This search cannot fail: a character that is neither blank nor tab was found above.
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

} // namespace

const ProjectTypeInfo* FindProjectType(int type)
{
    // The range is tested before the table is indexed. A null hideKey marks the numbers without a
    // task, so 17 and 18 give nullptr although they have rows.
    if (type < 0 || type >= kProjectTypeCount || !kTable[type].hideKey)
        return nullptr;
    return &kTable[type];
}

int ProjectTypeOfCommand(unsigned commandId)
{
    // Rows without a name share nameId 0, so they are passed over; otherwise command 0 would be
    // taken for type 5.
    for (const auto& t : kTable)
        if (t.nameId != 0 && t.nameId == commandId)
            return t.type;
    return -1;
}

const std::vector<TaskGroupDef>& TaskGroups()
{
    // The position in this vector is the groupNumber that AddTask expects. Types 5 and 7 hold a
    // place in the order, but AddTask turns them away because their nameId is 0.
    static const std::vector<TaskGroupDef> groups = {
        {kGroupMain, "Hauptfunktionen", {0, 12, 1, 2, 4, 6, 3}},
        {kGroupTools, "Tools", {8, 9, 5, 10, 11}},
        {kGroupSettings, "Einstellungen", {13, 14}},
        {kGroupHelp, "Hilfe", {15, 16, 7, 19}},
    };
    return groups;
}

std::int32_t TaskTable::AddTask(int groupNumber, int type)
{
    const ProjectTypeInfo* info = FindProjectType(type);
    // Tested before any group is made, so a refused type leaves no empty group behind.
    if (!info || info->nameId == 0)
        return 1;
    const auto& defs = TaskGroups();
    if (groupNumber < 0 || groupNumber >= static_cast<int>(defs.size()))
        return kTaskFail;
    // Groups are stored in the order of their first task, so a position in m_groups need not equal
    // groupNumber and the search goes by the number.
    auto group = std::find_if(m_groups.begin(), m_groups.end(),
                              [&](const TaskGroupRecord& g) { return g.groupNumber == groupNumber; });
    if (group == m_groups.end()) {
        TaskGroupRecord rec;
        rec.text = defs[groupNumber].text;
        rec.groupNumber = groupNumber;
        m_groups.push_back(rec);
        // push_back may move the vector's storage, so the iterator is taken anew.
        group = m_groups.end() - 1;
    }
    // Runs before addFormView, so a duplicate does not create a second form. Only this group is
    // searched.
    for (const auto& t : group->tasks)
        if (t.type == type)
            return kTaskFail;
    TaskRecord task;
    task.name = info->name;
    task.type = type;
    task.nameId = info->nameId;
    task.iconIndex = type;
    // Without the callback, or for an action such as the player, viewIndex keeps its -1.
    if (info->action == TaskAction::Form && addFormView)
        task.viewIndex = addFormView(type);
    group->tasks.push_back(task);
    return kTaskOk;
}

void TaskTable::AddAllTasks()
{
    const auto& defs = TaskGroups();
    for (std::size_t g = 0; g < defs.size(); ++g)
        for (int type : defs[g].tasks)
            AddTask(static_cast<int>(g), type);
}

TaskTable::Found TaskTable::FindTask(int type) const
{
    // The result points into m_groups and holds only until the next AddTask, which may move the
    // records.
    for (const auto& g : m_groups)
        for (const auto& t : g.tasks)
            if (t.type == type)
                return {&g, &t};
    return {};
}

std::vector<TaskTable::PaneGroup> TaskTable::VisibleLayout() const
{
    std::vector<PaneGroup> out;
    for (const auto& g : m_groups) {
        PaneGroup pg{&g, {}};
        // With no isHidden callback set, every task counts as visible.
        for (const auto& t : g.tasks)
            if (!isHidden || !isHidden(t.type))
                pg.tasks.push_back(&t);
        if (!pg.tasks.empty())
            out.push_back(std::move(pg));
    }
    return out;
}

TaskTable::SwitchResult TaskTable::SetProjectType(int type)
{
    SwitchResult r;
    const Found found = FindTask(type);
    if (!found.task)
        return r; // kTaskFail, nothing changes
    // Both numbers move before the kind of task is looked at, so an action becomes the current
    // task too. Going from 0 to 8 leaves previous 0 and current 8; SwitchToPreviousTask then swaps
    // them.
    m_previous = m_current;
    m_current = type;
    const ProjectTypeInfo* info = FindProjectType(type);
    if (info && info->action == TaskAction::Form) {
        r.hr = kTaskOk;
        r.highlight = type;
        r.showView = found.task->viewIndex;
        r.writeLastType = true;
    } else {
        r.hr = kTaskNoForm;
        r.highlight = kInternetRadioTask;
    }
    return r;
}

TaskTable::SwitchResult TaskTable::SwitchToPreviousTask()
{
    // The first successful switch stores -1 as previous, so there is a way back only after the
    // second.
    if (m_previous < 0)
        return {};
    return SetProjectType(m_previous);
}

bool IsTaskHiddenBy(int type, std::optional<int> hideKeyValue, bool helpFileExists)
{
    if (type == kHelpTask && !helpFileExists)
        return true;
    return hideKeyValue && *hideKeyValue == 1;
}

int ResolveStartTask(std::optional<int> commandLineTask, std::optional<int> startWithProjectType,
                     std::optional<int> lastProjectType)
{
    if (commandLineTask)
        return *commandLineTask;
    // The stored setting is one higher than the type: 3 means type 2. Missing or 0 gives -1 and
    // selects the last task, which becomes 20 when missing too and ends as 13 below.
    int s = startWithProjectType.value_or(0) - 1;
    if (s == -1)
        s = lastProjectType.value_or(kNoLastProjectType);
    if (s >= kNoLastProjectType)
        s = kGeneralSettingsTask;
    return s;
}

std::optional<PlayerCommand> PlayerFromPlayCommand(const std::string& command)
{
    std::string text = command;
    // With an opening quote the text ends at the next one: "C:\Music\play.exe" /x %1 becomes
    // C:\Music\play.exe. Without quotes, only the first percent sign cuts it.
    const auto quote = text.find('"');
    if (quote != std::string::npos) {
        text.erase(quote, 1);
        const auto next = text.find('"', quote);
        if (next != std::string::npos)
            text.resize(next);
    }
    const auto percent = text.find('%');
    if (percent != std::string::npos)
        text.resize(percent);
    text = Trim(text);
    if (text.empty())
        return std::nullopt;
    PlayerCommand pc;
    pc.program = text;
    // The folder keeps its trailing backslash and stays empty when the program has no path.
    const auto slash = text.find_last_of('\\');
    if (slash != std::string::npos)
        pc.folder = text.substr(0, slash + 1);
    return pc;
}

} // namespace sonvix
