// Resource and command ids shared by the resource script and the window code.
#pragma once

#define IDS_REGISTER_CLASS 1

#define IDC_STATUSBAR 2

#define CMD_OPEN 1100
#define CMD_SAVE 1150
#define CMD_PRINT 1200
#define CMD_EXIT 1250
#define CMD_DRAW 2050
#define CMD_ERASE 2100
#define CMD_COPY 2110
#define CMD_PASTE 2120
#define CMD_SELECT_ALL 2130
#define CMD_DELETE_SELECTED 2140
