// The task table, the pane's records, task switching, the start task and the player command.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ProjectTypeTable.h"
#include "SonvixResource.h"

#include <windows.h>

using namespace sonvix;

namespace {

// A table wired to a fake view stack: each form gets the next view index.
struct Fixture {
    TaskTable table;
    std::vector<int> formsAdded;
    std::set<int> hidden;
    Fixture()
    {
        table.addFormView = [this](int type) {
            formsAdded.push_back(type);
            return static_cast<int>(formsAdded.size()) - 1;
        };
        table.isHidden = [this](int type) { return hidden.count(type) != 0; };
        table.AddAllTasks();
    }
    std::vector<std::vector<int>> Pane() const
    {
        std::vector<std::vector<int>> out;
        for (const auto& g : table.VisibleLayout()) {
            std::vector<int> types;
            for (const auto* t : g.tasks)
                types.push_back(t->type);
            out.push_back(types);
        }
        return out;
    }
};

} // namespace

TEST(TaskTable, CommandsGroupsAndFormsAgree)
{
    // Command id (the name id) -> ProjectType, as the pane's commands reach the view.
    const std::map<unsigned, int> commands = {
        {2072, 0}, {2070, 1}, {2069, 2}, {2068, 3}, {2071, 4}, {2067, 6}, {2073, 8}, {2084, 9},
        {2074, 10}, {2075, 11}, {2077, 12}, {2076, 13}, {2078, 14}, {2079, 15}, {2080, 16}, {2083, 19}};
    for (const auto& [cmd, type] : commands)
        EXPECT_EQ(ProjectTypeOfCommand(cmd), type) << cmd;
    EXPECT_EQ(ProjectTypeOfCommand(0), -1);
    EXPECT_EQ(ProjectTypeOfCommand(2006), -1);
    for (int t : {-1, 17, 18, 20})
        EXPECT_EQ(FindProjectType(t), nullptr) << t;

    // Each group lists only tasks of that group; every table entry sits in exactly one group.
    std::map<int, int> seen;
    for (const auto& g : TaskGroups())
        for (int t : g.tasks) {
            ASSERT_NE(FindProjectType(t), nullptr) << t;
            EXPECT_EQ(FindProjectType(t)->groupId, g.groupId) << t;
            ++seen[t];
        }
    for (int t = 0; t < kProjectTypeCount; ++t) {
        if (FindProjectType(t)) {
            EXPECT_EQ(seen[t], 1) << t;
        }
    }

    Fixture f;
    // Forms in pane order (the view stack order); actions and unnamed tasks get no view.
    EXPECT_EQ(f.formsAdded, (std::vector<int>{0, 12, 1, 2, 4, 6, 3, 10, 13, 14, 16, 19}));
    EXPECT_EQ(f.Pane(), (std::vector<std::vector<int>>{{0, 12, 1, 2, 4, 6, 3}, {8, 9, 10, 11}, {13, 14},
                                                       {15, 16, 19}}));
    EXPECT_EQ(f.table.FindTask(8).task->viewIndex, -1);
    EXPECT_EQ(f.table.FindTask(4).task->iconIndex, 4);
    EXPECT_EQ(f.table.FindTask(10).task->name, "Medium l\xF6schen");
    EXPECT_EQ(f.table.FindTask(5).task, nullptr);

    // Adding again: unnamed -> 1 without a record, the same task twice -> E_FAIL, no new view.
    EXPECT_EQ(f.table.AddTask(1, 5), 1);
    EXPECT_EQ(f.table.AddTask(0, 3), kTaskFail);
    EXPECT_EQ(f.formsAdded.size(), 12u);
}

TEST(TaskTable, HiddenTasksAndEmptyGroups)
{
    struct Case {
        std::set<int> hidden;
        std::vector<std::vector<int>> pane;
    };
    const Case cases[] = {
        {{8}, {{0, 12, 1, 2, 4, 6, 3}, {9, 10, 11}, {13, 14}, {15, 16, 19}}},
        // Every task of "Einstellungen" hidden: the heading goes too.
        {{13, 14}, {{0, 12, 1, 2, 4, 6, 3}, {8, 9, 10, 11}, {15, 16, 19}}},
        {{15}, {{0, 12, 1, 2, 4, 6, 3}, {8, 9, 10, 11}, {13, 14}, {16, 19}}},
        {{15, 16, 19, 8, 9, 10, 11}, {{0, 12, 1, 2, 4, 6, 3}, {13, 14}}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.hidden = c.hidden;
        EXPECT_EQ(f.Pane(), c.pane);
    }

    // The hide rule: exactly 1 hides; help also goes without a help file, whatever its key says.
    struct Rule {
        int type;
        std::optional<int> value;
        bool helpFile;
        bool hidden;
    };
    const Rule rules[] = {
        {8, 1, true, true},   {8, 0, true, false},  {8, 2, true, false}, {8, std::nullopt, false, false},
        {15, 0, false, true}, {15, std::nullopt, false, true}, {15, std::nullopt, true, false}, {15, 1, true, true},
    };
    for (const auto& r : rules)
        EXPECT_EQ(IsTaskHiddenBy(r.type, r.value, r.helpFile), r.hidden)
            << r.type << " " << r.value.value_or(-1) << " " << r.helpFile;
}

TEST(TaskTable, SwitchingTasks)
{
    Fixture f;
    struct Step {
        int type;
        std::int32_t hr;
        int highlight;
        bool writesLast;
        int current;
        int previous;
    };
    const Step steps[] = {
        {13, kTaskOk, 13, true, 13, -1},
        {-5, kTaskFail, -1, false, 13, -1},  // unknown: nothing changes
        {5, kTaskFail, -1, false, 13, -1},   // never added
        {8, kTaskNoForm, 0, false, 8, 13},   // action: radio highlighted, page kept
        {3, kTaskOk, 3, true, 3, 8},
    };
    for (const auto& s : steps) {
        const auto r = f.table.SetProjectType(s.type);
        EXPECT_EQ(r.hr, s.hr) << s.type;
        EXPECT_EQ(r.highlight, s.highlight) << s.type;
        EXPECT_EQ(r.writeLastType, s.writesLast) << s.type;
        EXPECT_EQ(r.showView, s.writesLast ? f.table.FindTask(s.type).task->viewIndex : -1) << s.type;
        EXPECT_EQ(f.table.Current(), s.current) << s.type;
        EXPECT_EQ(f.table.Previous(), s.previous) << s.type;
    }
    EXPECT_EQ(f.table.SwitchToPreviousTask().hr, kTaskNoForm); // back to 8
    EXPECT_EQ(f.table.Current(), 8);

    Fixture fresh;
    EXPECT_EQ(fresh.table.SwitchToPreviousTask().hr, kTaskFail);
}

TEST(TaskTable, StartTask)
{
    struct Case {
        std::optional<int> cmd, startWith, last;
        int expected;
    };
    const Case cases[] = {
        {6, 3, 2, 6},                       // "/f6" wins
        {std::nullopt, 1, 2, 0},            // StartWithProjectType counts from 1
        {std::nullopt, 0, 2, 2},            // 0 = the last task
        {std::nullopt, std::nullopt, std::nullopt, 13}, // first start: general settings
        {std::nullopt, 9, 2, 8},            // an action task: the pane decides
        {std::nullopt, -4, 2, -5},          // unknown, traced by the pane
        {std::nullopt, 0, 25, 13},
        {std::nullopt, 21, 2, 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveStartTask(c.cmd, c.startWith, c.last), c.expected)
            << c.cmd.value_or(-99) << " " << c.startWith.value_or(-99) << " " << c.last.value_or(-99);

    // The pane's answer for the start tasks of the table above.
    Fixture f;
    EXPECT_EQ(f.table.SetProjectType(ResolveStartTask(std::nullopt, 9, 2)).highlight, kInternetRadioTask);
    EXPECT_EQ(f.table.SetProjectType(ResolveStartTask(std::nullopt, -4, 2)).hr, kTaskFail);
}

TEST(TaskTable, PlayerFromRegistryCommand)
{
    struct Case {
        const char* command;
        const char* program;
        const char* folder;
    };
    const Case cases[] = {
        {"\"C:\\Programme\\Spieler\\spiel.exe\" /play \"%1\"", "C:\\Programme\\Spieler\\spiel.exe",
         "C:\\Programme\\Spieler\\"},
        {"C:\\P\\cd.exe %1", "C:\\P\\cd.exe", "C:\\P\\"},
        {"  cdplay.exe  ", "cdplay.exe", ""},
        {"\"C:\\no end quote.exe", "C:\\no end quote.exe", "C:\\"},
    };
    for (const auto& c : cases) {
        const auto pc = PlayerFromPlayCommand(c.command);
        ASSERT_TRUE(pc) << c.command;
        EXPECT_EQ(pc->program, c.program);
        EXPECT_EQ(pc->folder, c.folder);
    }
    for (const char* none : {"", "   ", "\"\"", "%1"})
        EXPECT_FALSE(PlayerFromPlayCommand(none)) << none;
}

// The names and headings the pane loads from the string table are the table's names.
TEST(TaskTable, NamesMatchStringTable)
{
    auto load = [](unsigned id) {
        char buf[256] = {};
        const int n = LoadStringA(GetModuleHandleA(nullptr), id, buf, sizeof buf);
        return std::string(buf, n > 0 ? n : 0);
    };
    int named = 0;
    for (int t = 0; t < kProjectTypeCount; ++t) {
        const ProjectTypeInfo* info = FindProjectType(t);
        if (!info || info->nameId == 0)
            continue;
        ++named;
        EXPECT_EQ(load(info->nameId), info->name) << t;
    }
    EXPECT_EQ(named, 16);
    for (const auto& g : TaskGroups())
        EXPECT_EQ(load(g.groupId), g.text) << g.groupId;
    EXPECT_EQ(load(IDS_REGISTRY_KEY), "Morvent");
    EXPECT_EQ(load(IDS_PROFILE_NAME), "Sonvix2");
    EXPECT_EQ(load(IDS_MSG_JOB_RUNNING), "Bitte erst den laufenden Vorgang abschlie\xDF" "en!");
}
