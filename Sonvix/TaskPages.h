// The page of each task: the run-time class that makes it, for the tasks pane view's stack.
#pragma once
#include <afx.h>

namespace sonvix {

// The class of the task's page (its ProjectType); null for a task without a page.
CRuntimeClass* TaskPageClass(int type);

} // namespace sonvix
