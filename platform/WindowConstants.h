// The numbers windows speak in: message codes, style bits, flags and long
// indexes. Code above the layer was designed against these values, so they
// keep them; the names follow the same convention for easy reading.
#pragma once

#include <cstdint>

#include "platform/MessageQueue.h"
#include "platform/Timer.h"

// Messages.
inline constexpr uint32_t WM_NULL = 0x0000;
// Sent after WM_NCCREATE, so a procedure that passed that one to the default handling already has
// its title stored here.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
// The default WM_WINDOWPOSCHANGED handling sends this and WM_SIZE, so a procedure that keeps that
// message to itself gets neither from there.
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_SETREDRAW = 0x000B;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
// wparam counts the terminator and WM_GETTEXTLENGTH does not, so a buffer for the whole text needs
// that length plus one.
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
inline constexpr uint32_t WM_PAINT = 0x000F;
// A request, not the end of the window: a procedure that returns without passing it to the default
// handling keeps the window open.
inline constexpr uint32_t WM_CLOSE = 0x0010;
// Taken from the message queue's own number, as are WM_TIMER and WM_USER, so the queue and the
// windows cannot drift apart.
inline constexpr uint32_t WM_QUIT = kMessageQuit;
// wparam carries a cairo context here, not a device context as in WM_PRINTCLIENT. A non-zero
// answer says the background was filled.
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_CANCELMODE = 0x001F;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_MOUSEACTIVATE = 0x0021;
inline constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr uint32_t WM_STYLECHANGING = 0x007C;
inline constexpr uint32_t WM_STYLECHANGED = 0x007D;
inline constexpr uint32_t WM_NCCREATE = 0x0081;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
inline constexpr uint32_t WM_NCCALCSIZE = 0x0083;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_NCPAINT = 0x0085;
inline constexpr uint32_t WM_NCACTIVATE = 0x0086;
// From here to WM_NCRBUTTONUP each number is its client-area counterpart less 0x160:
// WM_LBUTTONDOWN, 0x0201, gives 0x00A1.
inline constexpr uint32_t WM_NCMOUSEMOVE = 0x00A0;
inline constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
inline constexpr uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr uint32_t WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr uint32_t WM_NCRBUTTONUP = 0x00A5;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_HELP = 0x0053;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_MOVING = 0x0216;
inline constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
// WM_SYSCOMMAND commands.
inline constexpr uint64_t SC_SIZE = 0xF000;
// The low four bits of each command are zero. By convention WM_SYSCOMMAND may use them for other
// data, so mask before comparing: 0xF012 & 0xFFF0 is SC_MOVE.
inline constexpr uint64_t SC_MOVE = 0xF010;
inline constexpr uint64_t SC_MINIMIZE = 0xF020;
inline constexpr uint64_t SC_MAXIMIZE = 0xF030;
inline constexpr uint64_t SC_CLOSE = 0xF060;
inline constexpr uint64_t SC_CONTEXTHELP = 0xF180;
inline constexpr uint64_t SC_RESTORE = 0xF120;
// WM_SIZING edges.
inline constexpr uint64_t WMSZ_LEFT = 1;
inline constexpr uint64_t WMSZ_RIGHT = 2;
inline constexpr uint64_t WMSZ_TOP = 3;
// A corner is the sum of its two edges: top 3 plus left 1 is 4, bottom 6 plus right 2 is 8. Adding
// 9 to any of the eight gives the matching hit-test answer, from HTLEFT (10) to HTBOTTOMRIGHT
// (17).
inline constexpr uint64_t WMSZ_TOPLEFT = 4;
inline constexpr uint64_t WMSZ_TOPRIGHT = 5;
inline constexpr uint64_t WMSZ_BOTTOM = 6;
inline constexpr uint64_t WMSZ_BOTTOMLEFT = 7;
inline constexpr uint64_t WMSZ_BOTTOMRIGHT = 8;
inline constexpr uint32_t WM_GETDLGCODE = 0x0087;
// A bound for message ranges, as PlatformPeekWindowMessage takes them. It equals WM_KEYDOWN, so
// one switch cannot have both as cases.
inline constexpr uint32_t WM_KEYFIRST = 0x0100;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
// The variants for Alt sit 4 above the plain messages: down 0x0100 becomes 0x0104, up 0x0101
// becomes 0x0105 and character 0x0102 becomes 0x0106.
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_KEYLAST = 0x0109;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = kMessageTimer;
inline constexpr uint32_t WM_ENTERIDLE = 0x0121;
inline constexpr uint32_t WM_MOUSEFIRST = 0x0200;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
// Each button takes three numbers in the order down, up, double click: left from 0x0201, right
// from 0x0204, middle from 0x0207.
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
// Has to stay the highest number of the mouse block, or a range filter would miss messages. The
// WM_NC mouse messages lie outside the range and need their own.
inline constexpr uint32_t WM_MOUSELAST = 0x020E;
inline constexpr uint32_t WM_PARENTNOTIFY = 0x0210;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_NCMOUSELEAVE = 0x02A2;
inline constexpr uint32_t WM_MOUSEHOVER = 0x02A1;
inline constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
inline constexpr uint32_t WM_PRINTCLIENT = 0x0318;
// WM_PRINTCLIENT: wparam a device context (platform/gdi/Gdi.h), lparam these.
inline constexpr int64_t PRF_CHECKVISIBLE = 0x1;
inline constexpr int64_t PRF_NONCLIENT = 0x2;
inline constexpr int64_t PRF_CLIENT = 0x4;
// Without this bit the default handling draws nothing. With it, adding PRF_CHECKVISIBLE makes a
// hidden window skip the fill.
inline constexpr int64_t PRF_ERASEBKGND = 0x8;
inline constexpr int64_t PRF_CHILDREN = 0x10;
inline constexpr uint32_t WM_USER = kMessageUser;
// Private messages of a window class go between WM_USER and here; 0x8000 to 0xBFFF is left to the
// application, below the registered names.
inline constexpr uint32_t WM_APP = 0x8000;
// RegisterWindowMessage hands out numbers from here on.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
// This is the top bit, so keep styles unsigned: as a negative int32_t widened to a 64-bit window
// long it would fill the upper half with ones.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
// WS_BORDER and WS_DLGFRAME together, so test it by comparing the whole value: a window with
// WS_BORDER alone also gives a non-zero result from a plain bitwise and.
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. By convention
// controls in a dialog read the bits as group and tab stop, and windows with a caption read them
// as buttons.
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
// The sum of WS_CAPTION (0x00C00000), WS_SYSMENU (0x00080000), WS_THICKFRAME (0x00040000) and the
// two box bits (0x00030000).
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Extended styles live in a word of their own, read with GWL_EXSTYLE. The same bit differs between
// the two: 0x00010000 is WS_EX_CONTROLPARENT here and WS_TABSTOP in the plain style.
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr uint32_t WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr uint32_t WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr uint32_t WS_EX_STATICEDGE = 0x00020000;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr uint32_t WS_EX_LAYERED = 0x00080000;
inline constexpr uint32_t WS_EX_NOACTIVATE = 0x08000000;

// Window longs: negative indexes name fields, others are byte offsets into
// the window's extra bytes (the dialog fields among them).
inline constexpr int32_t GWLP_WNDPROC = -4;
inline constexpr int32_t GWLP_HINSTANCE = -6;
inline constexpr int32_t GWLP_HWNDPARENT = -8;
inline constexpr int32_t GWLP_ID = -12;
inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t GWL_EXSTYLE = -20;
inline constexpr int32_t GWLP_USERDATA = -21;
// The three dialog fields are 8 bytes apart, so they fill bytes 0 to 23 and fit in DLGWINDOWEXTRA.
// A dialog class that wants extra bytes of its own has to place them after those.
inline constexpr int32_t DWLP_MSGRESULT = 0;
inline constexpr int32_t DWLP_DLGPROC = 8;
inline constexpr int32_t DWLP_USER = 16;
// Extra bytes of a dialog's window: result, procedure and user value.
inline constexpr int32_t DLGWINDOWEXTRA = 30;

// SetWindowPos.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
// The SWP_NO bits switch work off, so flags of 0 ask for a move, a resize and a reorder together.
// The default WM_WINDOWPOSCHANGED handling also reads this bit and SWP_NOSIZE to decide whether
// WM_MOVE and WM_SIZE follow.
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOREDRAW = 0x0008;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;
inline constexpr uint32_t SWP_NOCOPYBITS = 0x0100;
inline constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;
inline constexpr uint32_t SWP_NOSENDCHANGING = 0x0400;

// ShowWindow.
inline constexpr int32_t SW_HIDE = 0;
// Commands are plain numbers, not bits to combine: SW_SHOWNORMAL | SW_SHOWMINIMIZED would come out
// as SW_SHOWMAXIMIZED.
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMINIMIZED = 2;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;
inline constexpr int32_t SW_SHOWNOACTIVATE = 4;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_MINIMIZE = 6;
inline constexpr int32_t SW_SHOWMINNOACTIVE = 7;
inline constexpr int32_t SW_SHOWNA = 8;
inline constexpr int32_t SW_RESTORE = 9;

// WM_SIZE kinds.
inline constexpr uint64_t SIZE_RESTORED = 0;
inline constexpr uint64_t SIZE_MINIMIZED = 1;
inline constexpr uint64_t SIZE_MAXIMIZED = 2;

// GetWindow and GetAncestor.
inline constexpr uint32_t GW_HWNDFIRST = 0;
inline constexpr uint32_t GW_HWNDLAST = 1;
inline constexpr uint32_t GW_HWNDNEXT = 2;
inline constexpr uint32_t GW_HWNDPREV = 3;
inline constexpr uint32_t GW_OWNER = 4;
inline constexpr uint32_t GW_CHILD = 5;
// The GA kinds are for PlatformGetAncestor and overlap the GW relations: GA_PARENT and GW_HWNDLAST
// are both 1, so a mix-up compiles and asks for another window.
inline constexpr uint32_t GA_PARENT = 1;
inline constexpr uint32_t GA_ROOT = 2;
inline constexpr uint32_t GA_ROOTOWNER = 3;

// RedrawWindow.
inline constexpr uint32_t RDW_INVALIDATE = 0x0001;
// These are bits to combine, but some are opposites to choose between: this and RDW_NOERASE,
// RDW_INVALIDATE and RDW_VALIDATE, RDW_NOCHILDREN and RDW_ALLCHILDREN.
inline constexpr uint32_t RDW_ERASE = 0x0004;
inline constexpr uint32_t RDW_VALIDATE = 0x0008;
inline constexpr uint32_t RDW_NOERASE = 0x0020;
inline constexpr uint32_t RDW_NOCHILDREN = 0x0040;
inline constexpr uint32_t RDW_ALLCHILDREN = 0x0080;
inline constexpr uint32_t RDW_UPDATENOW = 0x0100;
inline constexpr uint32_t RDW_FRAME = 0x0400;  // with RDW_INVALIDATE: the frame too

// WM_NCHITTEST answers.
inline constexpr int64_t HTTRANSPARENT = -1;
// PlatformSendMessage also gives 0 off the owning thread, so a hit test sent from elsewhere reads
// as this miss.
inline constexpr int64_t HTNOWHERE = 0;
inline constexpr int64_t HTCLIENT = 1;
inline constexpr int64_t HTCAPTION = 2;
inline constexpr int64_t HTSYSMENU = 3;
inline constexpr int64_t HTMENU = 5;
inline constexpr int64_t HTMINBUTTON = 8;
inline constexpr int64_t HTMAXBUTTON = 9;
inline constexpr int64_t HTLEFT = 10;
inline constexpr int64_t HTRIGHT = 11;
inline constexpr int64_t HTTOP = 12;
inline constexpr int64_t HTTOPLEFT = 13;
inline constexpr int64_t HTTOPRIGHT = 14;
inline constexpr int64_t HTBOTTOM = 15;
inline constexpr int64_t HTBOTTOMLEFT = 16;
inline constexpr int64_t HTBOTTOMRIGHT = 17;
inline constexpr int64_t HTBORDER = 18;
inline constexpr int64_t HTCLOSE = 20;
inline constexpr int64_t HTHELP = 21;

// Hooks.
inline constexpr int32_t WH_CALLWNDPROC = 4;
inline constexpr int32_t WH_CBT = 5;
// The HCBT values arrive as the hook procedure's code, while the WH values choose the hook. They
// overlap: HCBT_DESTROYWND and WH_CALLWNDPROC are both 4.
inline constexpr int32_t HCBT_CREATEWND = 3;
inline constexpr int32_t HCBT_DESTROYWND = 4;
inline constexpr int32_t HCBT_ACTIVATE = 5;
inline constexpr int32_t HCBT_SETFOCUS = 9;
