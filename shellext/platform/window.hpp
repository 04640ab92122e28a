#pragma once
// Headless stand-in for the window, dialog, message and tree-view calls of the property page. A window
// is a handle into a process-wide table (a handle of a destroyed window is simply unknown, so posting to
// it fails instead of touching freed memory); each window has its own queue of posted messages, its
// controls (found by id) and their texts. The tree view keeps a tree of texts that can be dumped. Every
// call is safe from any thread; a dialog procedure runs on the thread that dispatches its messages. Like
// the system's calls they fail (null, FALSE, 0) for want of memory; only those that return a text or a
// list throw std::bad_alloc.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shellext/platform/com.hpp"

namespace platform {

struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_USER = 0x0400;

// Dialog templates, as a library's resources carry them.
// Constant data, as in a library's image: making them allocates nothing, so loading the library cannot
// fail for memory.
struct DialogControl {
  int id;
  const char* class_name;  // "Static", "SysTreeView32", ...
  int x, y, cx, cy;        // dialog units
  std::uint32_t style;
};
struct DialogTemplate {
  int id;
  int cx, cy;
  const char* font;
  int font_size;
  std::uint32_t style;
  std::span<const DialogControl> controls;
};
struct StringResource {
  int id;
  const char* text;
};
// What a library's instance handle points to: its dialog templates and strings.
struct ModuleResources {
  std::span<const DialogTemplate> dialogs;
  std::span<const StringResource> strings;
  const DialogTemplate* FindDialog(int id) const;
};

inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t DS_SETFONT = 0x40;
inline constexpr std::uint32_t DS_FIXEDSYS = 0x0008;
inline constexpr std::uint32_t SS_LEFT = 0x0;
inline constexpr std::uint32_t SS_ETCHEDHORZ = 0x10;
inline constexpr const char* WC_TREEVIEWA = "SysTreeView32";

// Makes a dialog from a template: its controls exist, then dialog_proc receives WM_INITDIALOG with
// init_param. Null when the template is missing.
HWND CreateDialogParamA(HINSTANCE instance, int template_id, HWND parent, DLGPROC dialog_proc, LPARAM init_param);
// Sends WM_DESTROY, then forgets the window and its controls; messages still queued are dropped.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
std::string GetDlgItemText(HWND dialog, int id);
// Shows a path in a static control. The stand-in has no fonts to measure, so the path is shown whole.
BOOL PathSetDlgItemPathA(HWND dialog, int id, const char* path);

// Queues a message for the window; FALSE when the window does not exist (any more).
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Calls the window's procedure at once (tree-view messages go to the tree).
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
// Waits up to timeout_ms (negative: for ever) for a message of the window. FALSE on time-out or when the
// window was destroyed.
BOOL GetMessageTimeout(MSG* msg, HWND window, int timeout_ms);
// Runs the dialog procedure of msg's window on the calling thread.
LRESULT DispatchMessageA(const MSG* msg);

// Tree view.
struct HTREEITEM__;
using HTREEITEM = HTREEITEM__*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline constexpr UINT TV_FIRST = 0x1100;
inline constexpr UINT TVM_EXPAND = TV_FIRST + 2;
inline constexpr UINT TVM_INSERTITEMA = TV_FIRST + 0;
inline constexpr UINT TVE_EXPAND = 0x0002;
inline constexpr UINT TVIF_TEXT = 0x0001;

struct TVITEMA {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  const char* pszText = nullptr;
  int cchTextMax = 0;
};
struct TVINSERTSTRUCTA {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEMA item;
};

namespace tree {
// The tree as text: one item per line, two spaces of indentation per level, in display order.
std::vector<std::string> Dump(HWND tree);
// Items of the tree that are expanded, by text, for tests.
std::vector<std::string> ExpandedItems(HWND tree);
// Makes insertions fail from now on: fail(n) is asked with the 1-based number of each insertion into
// any tree and refuses it when true. An empty function lets every insertion succeed again.
void SetInsertFailure(std::function<bool(int insertion, const std::string& text)> fail);
}  // namespace tree

// Common controls: nothing to register here.
struct INITCOMMONCONTROLSEX {
  std::uint32_t dwSize;
  std::uint32_t dwICC;
};
inline constexpr std::uint32_t ICC_DATE_CLASSES = 0x100;
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

}  // namespace platform
