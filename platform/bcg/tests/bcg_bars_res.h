#pragma once
// Toolbar 600 (bitmap 600): 601, 602, separator, 603, 604.
#define IDR_BARS_TOOLBAR 600
#define ID_BAR_OPEN 601
#define ID_BAR_SAVE 602
#define ID_BAR_DELETE 603
#define ID_BAR_FAVOURITES 604
// Bitmap of the same buttons while not under the mouse.
#define IDB_BARS_COLD 605
// Toolbar 606 (bitmap 606): the one button 601.
#define IDR_BARS_ONE 606
// Image collection 610 (bitmap 610): 611, 612.
#define IDR_BARS_IMAGES 610
// Popup menu 620.
#define IDR_BARS_MENU 620
#define ID_MENU_OPEN 611
#define ID_MENU_LOCKED 612
#define ID_MENU_PRINT 613
#define ID_MENU_FIRST 614
#define ID_MENU_SECOND 615
#define ID_MENU_EXIT 616
// Frame routing commands.
#define ID_ROUTE_VIEW 631
#define ID_ROUTE_FRAME 632
#define ID_ROUTE_APP 633
#define ID_ROUTE_BOTH 634
#define ID_ROUTE_NONE 635
