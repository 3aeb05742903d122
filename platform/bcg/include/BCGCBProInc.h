// The UI kit's classes (stand-in).
#pragma once

#include "BCGPDialog.h"
#include "BCGPGlobals.h"
#include "BCGPHeaderCtrl.h"
#include "BCGPListCtrl.h"
#include "BCGPTasksPane.h"
#include "BCGPToolBar.h"
#include "BCGPVisualManager.h"
#include "BCGPWorkspace.h"

// Splitter and tasks pane
#include "BCGPSplitterWnd.h"

// Frame, popup menu and toolbar buttons
#include "BCGPFrameWnd.h"
#include "BCGPPopupMenu.h"
#include "BCGPToolbarButton.h"

// Shell manager, shell list and shell tree
#include "BCGPShellList.h"
#include "BCGPShellManager.h"
#include "BCGPShellTree.h"

// Label editor pieces: font combo, colour dialog, toolbar font combos, colour menu button
#include "BCGPColorDialog.h"
#include "BCGPColorMenuButton.h"
#include "BCGPFontComboBox.h"
#include "BCGPToolbarFontCombo.h"
#include "BCGPOutlookBar.h"
#include "BCGPStatusBar.h"
