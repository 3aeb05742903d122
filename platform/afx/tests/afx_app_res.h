// Resource ids of the application test programs.
#pragma once

#define IDR_PROBEDOC 200
#define IDR_SPLITFRAME 201
#define IDR_PAGEFRAME 202
#define ID_CMD_VIEW 33001
#define ID_CMD_DOC 33002
#define ID_CMD_FRAME 33003
#define ID_CMD_APP 33004
#define ID_CMD_NONE 33005
#define ID_CMD_BOTH 33006
