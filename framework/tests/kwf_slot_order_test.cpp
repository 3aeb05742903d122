// Virtual slot order of the framework classes whose slots other code counts on: the
// numbered operations come first, each class's destructor where its documentation puts it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "KWFResizeableWnd.h"
#include "KWFTaskManager.h"

namespace {
// The slot of a virtual member function: with this compiler's C++ ABI a pointer to a
// virtual member holds 1 + the byte offset of its slot in the table.
template <class PM>
std::ptrdiff_t SlotOf(PM member)
{
    static_assert(sizeof(PM) >= sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw = 0;
    std::memcpy(&raw, &member, sizeof raw);
    return (raw - 1) / std::ptrdiff_t(sizeof(void*));
}
// A virtual destructor takes two slots here (complete object and deleting destructor).
constexpr std::ptrdiff_t kDestructorSlots = 2;
}  // namespace

TEST(SlotOrder, ReportingObjectTaskAndTaskManager)
{
    using KWF::ReportingObject;
    EXPECT_EQ(SlotOf(&ReportingObject::OnReport), 0);
    EXPECT_EQ(SlotOf(&ReportingObject::OnNotify), 1);
    EXPECT_EQ(SlotOf(&ReportingObject::OnProgress), 2);
    EXPECT_EQ(SlotOf(&ReportingObject::OnAllTasksCompleted), 3);
    EXPECT_EQ(SlotOf(&ReportingObject::OnTasksCancelled), 4);
    EXPECT_EQ(SlotOf(&ReportingObject::OnTaskFailed), 5);
    // Task and TaskManager: the destructor is the first further slot.
    EXPECT_EQ(SlotOf(&KWF::Task::Run), 6 + kDestructorSlots);
    EXPECT_EQ(SlotOf(&KWF::Task::Abort), 7 + kDestructorSlots);
    EXPECT_EQ(SlotOf(&KWF::TaskManager::AddTask), 6 + kDestructorSlots);
    EXPECT_EQ(SlotOf(&KWF::TaskManager::OnOverallProgress), 9 + kDestructorSlots);
}

TEST(SlotOrder, ResizeableWndNumberedSlotsComeFirst)
{
    using KWFResizeableWnd::CResizeableWnd;
    EXPECT_EQ(SlotOf(&CResizeableWnd::OnLayoutApplied), 0);
    EXPECT_EQ(SlotOf(&CResizeableWnd::OnFillBackground), 1);
    EXPECT_EQ(SlotOf(&CResizeableWnd::OnDrawBackgroundImages), 2);
    EXPECT_EQ(SlotOf(&CResizeableWnd::OnBackgroundDrawn), 3);
}
