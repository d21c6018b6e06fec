#pragma once
// Names and numbers of the bitmap menu control: the public enumerations, the
// menu item flags and the window messages the control answers, and the
// records those messages carry.

#include <QString>
#include <QtGlobal>

namespace TMenuEx {

enum Styles : int {
    Mu_Normal = 0,
    Mu_Check = 1,      // choosing toggles Value
    Mu_CheckGroup = 2, // choosing checks this item and unchecks its group
    Mu_Color = 3,      // a colour swatch
    MU_Head = 4,       // a title bar inside a pop-up
    Mu_Separator = 5,
    Mu_MenuBar = 6,    // an item of the menu bar
};

enum BreakStyles : int {
    Mu_MenuBarbreak = 1, // new column with a line
    Mu_MenuBreak = 2,    // new column
};

enum TextAligns : int { Mu_Bottom = 0, Mu_Vcenter = 1, Mu_Top = 2 };
enum HighlightStyles : int { Mu_Standard = 0, Mu_Gradient = 1, Mu_Raised = 2, Mu_Inset = 3 };
enum IconStyles : int { Mu_Thin = 0, Mu_Thick = 1, Mu_Flat = 2 };

enum DrawStyle : int { Normal = 0, Disabled = 1, MONO = 2, Union = 3, Selected = 4, SelectedEx = 5, Mask = 6 };

enum PopupMenu_Flags : int {
    PM_LEFTALIGN = 0,
    PM_LEFTBUTTON = 0,
    PM_RECURSE = 1,
    PM_RIGHTBUTTON = 2,
    PM_CENTERALIGN = 4,
    PM_RIGHTALIGN = 8,
    PM_HORIZONTAL = 16,
    PM_VERTICAL = 32,
    PM_HORPOSANIMATION = 1024,
    PM_HORNEGANIMATION = 2048,
    PM_VERPOSANIMATION = 4096,
    PM_VERNEGANIMATION = 8192,
    PM_NOANIMATION = 16384,
};

// Modifier bits in the high byte (1 Shift, 2 Ctrl, 4 Alt), the virtual key
// in the low byte. Any other value of the same layout is accepted.
enum ShortcutKeys : int {
    Mu_None = 0,
    Mu_Ctrl_0 = 0x230, Mu_Ctrl_1 = 0x231, Mu_Ctrl_2 = 0x232, Mu_Ctrl_3 = 0x233, Mu_Ctrl_4 = 0x234,
    Mu_Ctrl_5 = 0x235, Mu_Ctrl_6 = 0x236, Mu_Ctrl_7 = 0x237, Mu_Ctrl_8 = 0x238, Mu_Ctrl_9 = 0x239,
    Mu_Ctrl_A = 0x241, Mu_Ctrl_B = 0x242, Mu_Ctrl_C = 0x243, Mu_Ctrl_D = 0x244, Mu_Ctrl_E = 0x245,
    Mu_Ctrl_F = 0x246, Mu_Ctrl_G = 0x247, Mu_Ctrl_H = 0x248, Mu_Ctrl_I = 0x249, Mu_Ctrl_J = 0x24A,
    Mu_Ctrl_K = 0x24B, Mu_Ctrl_L = 0x24C, Mu_Ctrl_M = 0x24D, Mu_Ctrl_N = 0x24E, Mu_Ctrl_O = 0x24F,
    Mu_Ctrl_P = 0x250, Mu_Ctrl_Q = 0x251, Mu_Ctrl_R = 0x252, Mu_Ctrl_S = 0x253, Mu_Ctrl_T = 0x254,
    Mu_Ctrl_U = 0x255, Mu_Ctrl_V = 0x256, Mu_Ctrl_W = 0x257, Mu_Ctrl_X = 0x258, Mu_Ctrl_Y = 0x259,
    Mu_Ctrl_Z = 0x25A,
    Mu_CtrlShift_0 = 0x330, Mu_CtrlShift_1 = 0x331, Mu_CtrlShift_2 = 0x332, Mu_CtrlShift_3 = 0x333,
    Mu_CtrlShift_4 = 0x334, Mu_CtrlShift_5 = 0x335, Mu_CtrlShift_6 = 0x336, Mu_CtrlShift_7 = 0x337,
    Mu_CtrlShift_8 = 0x338, Mu_CtrlShift_9 = 0x339,
    Mu_CtrlShift_A = 0x341, Mu_CtrlShift_B = 0x342, Mu_CtrlShift_C = 0x343, Mu_CtrlShift_D = 0x344,
    Mu_CtrlShift_E = 0x345, Mu_CtrlShift_F = 0x346, Mu_CtrlShift_G = 0x347, Mu_CtrlShift_H = 0x348,
    Mu_CtrlShift_I = 0x349, Mu_CtrlShift_J = 0x34A, Mu_CtrlShift_K = 0x34B, Mu_CtrlShift_L = 0x34C,
    Mu_CtrlShift_M = 0x34D, Mu_CtrlShift_N = 0x34E, Mu_CtrlShift_O = 0x34F, Mu_CtrlShift_P = 0x350,
    Mu_CtrlShift_Q = 0x351, Mu_CtrlShift_R = 0x352, Mu_CtrlShift_S = 0x353, Mu_CtrlShift_T = 0x354,
    Mu_CtrlShift_U = 0x355, Mu_CtrlShift_V = 0x356, Mu_CtrlShift_W = 0x357, Mu_CtrlShift_X = 0x358,
    Mu_CtrlShift_Y = 0x359, Mu_CtrlShift_Z = 0x35A,
    Mu_Ctrl_F1 = 0x270, Mu_Ctrl_F2 = 0x271, Mu_Ctrl_F3 = 0x272, Mu_Ctrl_F4 = 0x273, Mu_Ctrl_F5 = 0x274,
    Mu_Ctrl_F6 = 0x275, Mu_Ctrl_F7 = 0x276, Mu_Ctrl_F8 = 0x277, Mu_Ctrl_F9 = 0x278, Mu_Ctrl_F10 = 0x279,
    Mu_Ctrl_F11 = 0x27A, Mu_Ctrl_F12 = 0x27B,
    Mu_CtrlShift_F1 = 0x370, Mu_CtrlShift_F2 = 0x371, Mu_CtrlShift_F3 = 0x372, Mu_CtrlShift_F4 = 0x373,
    Mu_CtrlShift_F5 = 0x374, Mu_CtrlShift_F6 = 0x375, Mu_CtrlShift_F7 = 0x376, Mu_CtrlShift_F8 = 0x377,
    Mu_CtrlShift_F9 = 0x378, Mu_CtrlShift_F10 = 0x379, Mu_CtrlShift_F11 = 0x37A, Mu_CtrlShift_F12 = 0x37B,
    Mu_Shift_F1 = 0x170, Mu_Shift_F2 = 0x171, Mu_Shift_F3 = 0x172, Mu_Shift_F4 = 0x173, Mu_Shift_F5 = 0x174,
    Mu_Shift_F6 = 0x175, Mu_Shift_F7 = 0x176, Mu_Shift_F8 = 0x177, Mu_Shift_F9 = 0x178, Mu_Shift_F10 = 0x179,
    Mu_Shift_F11 = 0x17A, Mu_Shift_F12 = 0x17B,
    Mu_Key_F1 = 0x070, Mu_Key_F2 = 0x071, Mu_Key_F3 = 0x072, Mu_Key_F4 = 0x073, Mu_Key_F5 = 0x074,
    Mu_Key_F6 = 0x075, Mu_Key_F7 = 0x076, Mu_Key_F8 = 0x077, Mu_Key_F9 = 0x078, Mu_Key_F10 = 0x079,
    Mu_Key_F11 = 0x07A, Mu_Key_F12 = 0x07B,
};

// A decoded shortcut: its text (a tab, the modifiers, the key name; empty
// for 0), the modifier bits and the key code.
struct ShortcutInfo
{
    QString Text;
    int Shift = 0;
    int KeyCode = 0;
};

ShortcutInfo decodeShortcut(int shortcut);
// The name a key code carries in shortcut texts (US keyboard layout).
QString keyName(int keyCode);
// The mnemonic of a menu text: the character after the first "&",
// upper-cased; empty when there is none.
QString mnemonicOf(const QString &text);

// Command identifiers start here; MenuID reads identifier - 16384.
constexpr int FirstCommandId = 16385;
constexpr int CommandIdBase = 16384;

// Menu item flags, as the menu functions of the layer take them.
namespace MF {
constexpr quint32 BYCOMMAND = 0x0, GRAYED = 0x1, DISABLED = 0x2, CHECKED = 0x8, POPUP = 0x10,
                  MENUBARBREAK = 0x20, MENUBREAK = 0x40, HILITE = 0x80, OWNERDRAW = 0x100,
                  RADIOCHECK = 0x200, BYPOSITION = 0x400, SEPARATOR = 0x800, DEFAULT = 0x1000,
                  SYSMENU = 0x2000;
}

// Window messages the control answers on its host window.
namespace WM {
constexpr int DRAWITEM = 43, MEASUREITEM = 44, COMMAND = 273, SYSCOMMAND = 274, INITMENUPOPUP = 279,
              MENUSELECT = 287, MENUCHAR = 288;
}

// wParam of the menu messages carries a 32-bit "low word" (identifier,
// position or character) and a 32-bit "high word" (flags).
inline qint64 makeWParam(qint64 low, qint64 high) { return (high << 32) | (low & 0xFFFFFFFFLL); }
inline qint64 loWord(qint64 v) { return qint64(qint32(v & 0xFFFFFFFFLL)); }
inline qint64 hiWord(qint64 v) { return v >> 32; }

// Answers to WM_MENUCHAR (high word).
namespace MNC {
constexpr qint64 IGNORE = 0, CLOSE = 1, EXECUTE = 2, SELECT = 3;
}

// The record of WM_MEASUREITEM (lParam points at it).
struct MeasureItemRecord
{
    int CtlType = 1; // a menu
    int CtlID = 0;
    qint32 itemID = 0;
    int itemWidth = 0;
    int itemHeight = 0;
    qint64 itemData = 0;
};

// State bits of a draw record.
namespace ODS {
constexpr int SELECTED = 0x1, GRAYED = 0x2, DISABLED = 0x4, CHECKED = 0x8;
}
constexpr int ODA_DRAWENTIRE = 1;

// The record of WM_DRAWITEM (lParam points at it). hDC is the number of the
// painter of the request; the rectangle is in its coordinates.
struct DrawItemRecord
{
    int CtlType = 1;
    int CtlID = 0;
    qint32 itemID = 0;
    int itemAction = ODA_DRAWENTIRE;
    int itemState = 0;
    qint32 hwndItem = 0;
    qint32 hDC = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    qint64 itemData = 0;
};

} // namespace TMenuEx
