/*
 * Keeps one process-wide table from handles to window records, guarded by a single mutex, and
 * builds dialogs, control texts, message queues and tree views on it. CreateDialogParamA makes a
 * dialog and its controls from a template and then sends WM_INITDIALOG. PostMessageA queues a
 * message and wakes GetMessageTimeout, whose result DispatchMessageA hands to the dialog
 * procedure. Procedures always run with the mutex released, so they may call back into these
 * functions. Tree-view messages are answered inside the lock by TreeMessage, and the tree
 * namespace reads trees back or injects insertion failures counted across all trees.
 */
#include "shellext/platform/window.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace platform {
namespace {

// Items are never removed once a parent lists them, so indices in children stay valid for the
// tree's life.
struct TreeItem {
  std::string text;
  std::vector<std::size_t> children;  // indices into Tree::items
  bool expanded = false;
};

struct Tree {
  std::vector<TreeItem> items;  // handle = index + 1
  // Top-level items in display order; TVI_FIRST puts an item at the front, anything else appends.
  std::vector<std::size_t> roots;
};

struct Window {
  HWND parent = nullptr;
  int id = 0;
  std::string class_name;
  std::string text;
  DLGPROC proc = nullptr;
  std::vector<HWND> children;
  // Room for a few messages is made with the window, so that posting them needs no memory.
  std::vector<MSG> queue;
  Tree tree;
};

constexpr std::size_t kReservedMessages = 8;

struct Windows {
  std::mutex mutex;
  std::condition_variable posted;
  std::map<HWND, std::shared_ptr<Window>> table;
  // Each Add hands out the next value (0x10000, 0x10004, 0x10008, ...), so a destroyed window's
  // handle names no later window.
  std::uintptr_t next = 0x10000;
  std::function<bool(int, const std::string&)> insert_failure;
  // Counts every TVM_INSERTITEMA with a non-null insert since the last SetInsertFailure, including
  // ones refused later for a bad parent.
  int insertions = 0;

  // Callers hold the mutex.
  HWND Add(std::shared_ptr<Window> window) {
    const HWND handle = reinterpret_cast<HWND>(next);
    next += 4;
    table[handle] = std::move(window);
    return handle;
  }
  // Returns a shared owner, so a caller can keep using the record after unlocking, even if
  // DestroyWindow erases it meanwhile.
  std::shared_ptr<Window> Find(HWND handle) {
    const auto it = table.find(handle);
    return it == table.end() ? nullptr : it->second;
  }
};

Windows& All() {
  static auto* windows = new Windows;  // lives to the end of the process: threads may post during exit
  return *windows;
}

// Index 0 becomes handle 1, so a null handle never names an item.
HTREEITEM ItemHandle(std::size_t index) { return reinterpret_cast<HTREEITEM>(index + 1); }

// Accepts handles 1..items.size(); with three items, handle 3 gives index 2 and handle 4 fails.
// TVI_ROOT and the other negative constants convert to huge values and fail too.
bool ItemIndex(const Tree& tree, HTREEITEM item, std::size_t& index) {
  const auto value = reinterpret_cast<std::uintptr_t>(item);
  if (value == 0 || value > tree.items.size()) return false;
  index = value - 1;
  return true;
}

// Runs with the mutex held; unknown messages return 0.
LRESULT TreeMessage(Windows& w, Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
  Tree& tree = window.tree;
  if (message == TVM_INSERTITEMA) {
    const auto* insert = reinterpret_cast<const TVINSERTSTRUCTA*>(lparam);
    if (insert == nullptr) return 0;
    // Without memory for the item the insertion fails, as it does with the system's tree view.
    try {
      const std::string text = insert->item.pszText == nullptr ? "" : insert->item.pszText;
      ++w.insertions;
      // The failure function runs under the mutex, so it must not call these functions. Returning
      // true refuses the insertion with 0.
      if (w.insert_failure && w.insert_failure(w.insertions, text)) return 0;
      const bool at_root = insert->hParent == nullptr || insert->hParent == TVI_ROOT;
      std::size_t parent = 0;
      // Checked before anything is added, so a bad parent leaves the tree unchanged.
      if (!at_root && !ItemIndex(tree, insert->hParent, parent)) return 0;
      tree.items.push_back(TreeItem{text, {}, false});
      const std::size_t index = tree.items.size() - 1;
      // Taken after the new item went in: the push may have moved every item.
      std::vector<std::size_t>* siblings = at_root ? &tree.roots : &tree.items[parent].children;
      try {
        if (insert->hInsertAfter == TVI_FIRST) {
          siblings->insert(siblings->begin(), index);
        } else {
          siblings->push_back(index);
        }
      } catch (const std::bad_alloc&) {
        tree.items.pop_back();  // no item that no parent lists
        throw;
      }
      return reinterpret_cast<LRESULT>(ItemHandle(index));
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  // Only TVE_EXPAND sets the flag; other actions leave it as it was, yet still return TRUE for a
  // valid item.
  if (message == TVM_EXPAND) {
    std::size_t index = 0;
    if (!ItemIndex(tree, reinterpret_cast<HTREEITEM>(lparam), index)) return FALSE;
    if ((wparam & TVE_EXPAND) != 0) tree.items[index].expanded = true;
    return TRUE;
  }
  return 0;
}

// Depth-first, parents before children; an item at depth 2 gets four spaces.
void DumpItems(const Tree& tree, const std::vector<std::size_t>& items, int depth, std::vector<std::string>& out) {
  for (const std::size_t index : items) {
    out.push_back(std::string(2 * static_cast<std::size_t>(depth), ' ') + tree.items[index].text);
    DumpItems(tree, tree.items[index].children, depth + 1, out);
  }
}

}  // namespace

// The first template with a matching id wins.
const DialogTemplate* ModuleResources::FindDialog(int id) const {
  for (const DialogTemplate& dialog : dialogs) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

HWND CreateDialogParamA(HINSTANCE instance, int template_id, HWND parent, DLGPROC dialog_proc, LPARAM init_param) {
  // The instance handle is read as a pointer to the module's resources.
  const auto* resources = reinterpret_cast<const ModuleResources*>(instance);
  const DialogTemplate* dialog = resources == nullptr ? nullptr : resources->FindDialog(template_id);
  if (dialog == nullptr) return nullptr;
  Windows& w = All();
  HWND handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    // Without memory for the dialog or a control nothing is made, and the call fails.
    std::vector<HWND> added;
    try {
      // With this room, pushing onto added never throws, so every handle put into the table is
      // listed for the rollback.
      added.reserve(dialog->controls.size() + 1);
      auto window = std::make_shared<Window>();
      window->parent = parent;
      window->id = dialog->id;
      window->class_name = "#32770";
      window->proc = dialog_proc;
      window->queue.reserve(kReservedMessages);
      window->children.reserve(dialog->controls.size());
      for (const DialogControl& control : dialog->controls) {
        auto child = std::make_shared<Window>();
        child->id = control.id;
        child->class_name = control.class_name;
        added.push_back(w.Add(child));
        window->children.push_back(added.back());
      }
      handle = w.Add(window);
      added.push_back(handle);
    } catch (const std::bad_alloc&) {
      for (const HWND made : added) w.table.erase(made);
      return nullptr;
    }
    // Parents are set only once every Add succeeded, still under the lock, so no caller sees a
    // control without its dialog.
    for (const HWND child : w.table[handle]->children) w.table[child]->parent = handle;
  }
  // Called outside the lock, so the procedure can look up its controls.
  if (dialog_proc != nullptr) dialog_proc(handle, WM_INITDIALOG, 0, init_param);
  return handle;
}

BOOL DestroyWindow(HWND handle) {
  Windows& w = All();
  std::shared_ptr<Window> window;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    window = w.Find(handle);
    if (!window) return FALSE;
  }
  // Sent while the window and its controls are still in the table, so the procedure can still
  // reach them.
  if (window->proc != nullptr) window->proc(handle, WM_DESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    for (const HWND child : window->children) w.table.erase(child);
    w.table.erase(handle);
  }
  // Wakes GetMessageTimeout waiters on this window, which then return FALSE.
  w.posted.notify_all();
  return TRUE;
}

BOOL IsWindow(HWND handle) {
  Windows& w = All();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.Find(handle) ? TRUE : FALSE;
}

// The first control with a matching id is returned.
HWND GetDlgItem(HWND dialog, int id) {
  Windows& w = All();
  std::lock_guard<std::mutex> lock(w.mutex);
  const auto window = w.Find(dialog);
  if (!window) return nullptr;
  for (const HWND child : window->children) {
    if (w.table[child]->id == id) return child;
  }
  return nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) {
  // GetDlgItem locks and unlocks on its own; a missing control gives a null handle, which Find
  // rejects.
  const HWND item = GetDlgItem(dialog, id);
  Windows& w = All();
  std::lock_guard<std::mutex> lock(w.mutex);
  const auto window = w.Find(item);
  if (!window) return FALSE;
  try {
    window->text = text == nullptr ? "" : text;
  } catch (const std::bad_alloc&) {
    return FALSE;  // the control keeps its text
  }
  return TRUE;
}

std::string GetDlgItemText(HWND dialog, int id) {
  const HWND item = GetDlgItem(dialog, id);
  Windows& w = All();
  std::lock_guard<std::mutex> lock(w.mutex);
  const auto window = w.Find(item);
  return window ? window->text : std::string();
}

BOOL PathSetDlgItemPathA(HWND dialog, int id, const char* path) { return SetDlgItemTextA(dialog, id, path); }

// The first few messages fit in the room reserved at creation; beyond that a push may allocate.
BOOL PostMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Windows& w = All();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    const auto window = w.Find(handle);
    if (!window) return FALSE;
    try {
      window->queue.push_back(MSG{handle, message, wparam, lparam});
    } catch (const std::bad_alloc&) {
      return FALSE;  // as a full queue refuses a message
    }
  }
  // Notified after unlocking, so woken waiters can take the mutex at once.
  w.posted.notify_all();
  return TRUE;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Windows& w = All();
  std::shared_ptr<Window> window;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    window = w.Find(handle);
    if (!window) return 0;
    // Tree-view messages are answered here under the lock and never reach a procedure.
    if (window->class_name == WC_TREEVIEWA) return TreeMessage(w, *window, message, wparam, lparam);
  }
  return window->proc != nullptr ? window->proc(handle, message, wparam, lparam) : 0;
}

// Messages come out in the order posted. A timeout of 0 checks only once.
BOOL GetMessageTimeout(MSG* msg, HWND handle, int timeout_ms) {
  Windows& w = All();
  std::unique_lock<std::mutex> lock(w.mutex);
  const auto ready = [&] {
    const auto window = w.Find(handle);
    return !window || !window->queue.empty();
  };
  if (timeout_ms < 0) {
    // notify_all wakes every waiter; those that find the queue empty go back to waiting.
    w.posted.wait(lock, ready);
  } else if (!w.posted.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
    return FALSE;
  }
  const auto window = w.Find(handle);
  if (!window) return FALSE;
  *msg = window->queue.front();
  window->queue.erase(window->queue.begin());
  return TRUE;
}

// The procedure is copied under the lock and called without it.
LRESULT DispatchMessageA(const MSG* msg) {
  DLGPROC proc = nullptr;
  {
    Windows& w = All();
    std::lock_guard<std::mutex> lock(w.mutex);
    const auto window = w.Find(msg->hwnd);
    if (!window) return 0;
    proc = window->proc;
  }
  return proc != nullptr ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

namespace tree {

std::vector<std::string> Dump(HWND handle) {
  Windows& w = All();
  std::lock_guard<std::mutex> lock(w.mutex);
  std::vector<std::string> out;
  // An unknown handle gives an empty list.
  if (const auto window = w.Find(handle)) DumpItems(window->tree, window->tree.roots, 0, out);
  return out;
}

std::vector<std::string> ExpandedItems(HWND handle) {
  Windows& w = All();
  std::lock_guard<std::mutex> lock(w.mutex);
  std::vector<std::string> out;
  if (const auto window = w.Find(handle)) {
    // In insertion order, not display order.
    for (const TreeItem& item : window->tree.items) {
      if (item.expanded) out.push_back(item.text);
    }
  }
  return out;
}

void SetInsertFailure(std::function<bool(int, const std::string&)> fail) {
  Windows& w = All();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.insert_failure = std::move(fail);
  // Resetting the count makes the next insertion number 1.
  w.insertions = 0;
}

}  // namespace tree

// Only rejects a null argument; nothing is registered.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) { return init != nullptr ? TRUE : FALSE; }

}  // namespace platform
