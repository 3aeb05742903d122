// The application's default GUI font record, for controls that draw text in the
// application's own font (links, timeline, charts).
#pragma once

#include "KWFFontTool.h"

// The framework application's record once it has connected one; before that a process-wide
// record filled once from the system's GUI font.
const KWFFontRecord& KWFGetDefaultGuiFont();
// The application connects its own record at start-up (null: back to the process-wide one).
void KWFSetDefaultGuiFontRecord(KWFFontRecord* record);
