// The UI kit's classes (stand-in).
#pragma once

#include "BCGDialog.h"
#include "BCGGlobals.h"
#include "BCGHeaderCtrl.h"
#include "BCGListCtrl.h"
#include "BCGTasksPane.h"
#include "BCGToolBar.h"
#include "BCGVisualManager.h"
#include "BCGWorkspace.h"

// Splitter and tasks pane
#include "BCGSplitterWnd.h"

// Frame, popup menu and toolbar buttons
#include "BCGFrameWnd.h"
#include "BCGPopupMenu.h"
#include "BCGToolbarButton.h"

// Shell manager, shell list and shell tree
#include "BCGShellList.h"
#include "BCGShellManager.h"
#include "BCGShellTree.h"

// Label editor pieces: font combo, colour dialog, toolbar font combos, colour menu button
#include "BCGColorDialog.h"
#include "BCGColorMenuButton.h"
#include "BCGFontComboBox.h"
#include "BCGToolbarFontCombo.h"
#include "BCGOutlookBar.h"
#include "BCGStatusBar.h"

// Property list
#include "BCGPropList.h"
