// "SysTreeView32". The shown rows are the items whose ancestors are all
// expanded, in tree order; row r sits at (r - top) * itemHeight. Items
// are indented one step per level, and one more at the root when the tree
// draws lines or buttons there (TVS_LINESATROOT).
#include <algorithm>
#include <map>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/StatusBar.h"  // NM_RCLICK
#include "platform/controls/TreeView.h"

namespace controls {
namespace {

// Pixels one level of nesting adds until TVM_SETINDENT changes it.
constexpr int32_t kDefaultIndent = 19;
// TVM_SETINDENT raises smaller values to this, so each level stays at least 5 pixels apart.
constexpr int32_t kMinimumIndent = 5;
// Gap between the start of the text box and its characters. TextRect adds it twice to the width,
// and Paint takes it off both sides again.
constexpr int32_t kTextPad = 3;
// The side of the square button. Being odd, it leaves one middle pixel for the strokes to cross
// in, with four on each side.
constexpr int32_t kButtonSize = 9;
// No plain 0x00BBGGRR colour has its high byte set, so this value can mark "not set" without
// hiding a real colour.
constexpr uint32_t kDefaultColour = 0xFFFFFFFF;  // the system's colour
constexpr uint32_t kUnfocusedSelection = 0xD9D9D9;
constexpr int64_t kNoItem = 0;

// One item. It refers to its parent and children by handle, so a parent's children list and the
// child's parent field must be changed together.
struct LTreeNode {
  LTreeItemHandle parent = TVI_ROOT;
  std::vector<LTreeItemHandle> children;
  std::u16string text;
  // TVIS_* bits. TVIS_EXPANDED decides whether the children are among the shown rows;
  // TVIS_EXPANDEDONCE decides whether TVM_EXPAND still notifies the parent.
  uint32_t state = 0;
  int32_t image = 0;
  int32_t selectedImage = 0;
  int32_t childrenFlag = 0;  // TVIF_CHILDREN: 1 shows a button without children
  int64_t param = 0;
};

// Everything one tree window keeps between messages. The shown rows are not stored: ShownRows
// derives them from the nodes whenever they are needed, so there is no row list to keep in step.
struct LTreeState {
  std::map<LTreeItemHandle, LTreeNode> nodes;  // TVI_ROOT holds the top level
  // Handles count up from 1 and are not reused after a delete. Being positive, they cannot meet 0
  // (no item) or the negative TVI_* values.
  LTreeItemHandle nextHandle = 1;
  LTreeItemHandle caret = kNoItem;
  LTreeItemHandle dropHilite = kNoItem;
  // An index into ShownRows, not a handle. Anything that changes the number of rows or how many
  // fit has to go through ClampTop, which Changed does.
  int32_t top = 0;  // the first shown row
  int32_t indent = kDefaultIndent;
  int32_t itemHeight = 0;  // 0: from the font
  uint32_t bkColour = kDefaultColour;
  uint32_t textColour = kDefaultColour;
  uint32_t lineColour = kDefaultColour;
  // Indexed directly by TVSIL_*. Three slots make TVSIL_STATE (2) the highest valid index.
  int64_t imageLists[3] = {};
  PlatformGdiObject font = 0;
};

// Looks an item up without creating it. TVI_ROOT answers null although the map may hold an entry
// for it, and this is what ends the loops that climb parent links. The pointer lasts until that
// item is erased, so callers look it up again after a notification.
LTreeNode* Node(LTreeState* s, LTreeItemHandle item) {
  if (item == TVI_ROOT) return nullptr;
  auto it = s->nodes.find(item);
  return it == s->nodes.end() ? nullptr : &it->second;
}

// Creates the root entry on first use. TVM_GETCOUNT therefore has to leave it out of its count.
LTreeNode& Root(LTreeState* s) { return s->nodes[TVI_ROOT]; }

// The parent must be TVI_ROOT or an existing item: the map's operator[] would add an empty node
// for an unknown handle. The reference stays valid when other nodes are inserted, because std::map
// does not move its elements.
std::vector<LTreeItemHandle>& ChildrenOf(LTreeState* s, LTreeItemHandle parent) {
  if (parent == TVI_ROOT) return Root(s).children;
  return s->nodes[parent].children;
}

// Counts the steps up to the top level: 0 for a top-level item, 1 for its child. An unknown item
// also gives 0.
int32_t LevelOf(LTreeState* s, LTreeItemHandle item) {
  int32_t level = 0;
  for (LTreeNode* n = Node(s, item); n && n->parent != TVI_ROOT; n = Node(s, n->parent)) ++level;
  return level;
}

// A childrenFlag of 1 gives a button to an item that has no children yet, so the parent window can
// insert them when TVN_ITEMEXPANDINGW arrives.
bool HasButton(const LTreeNode& n) { return !n.children.empty() || n.childrenFlag == 1; }

// Depth-first, each item before its children. A collapsed item is listed but its subtree is
// skipped, even where items inside it are themselves marked expanded.
void AppendShown(LTreeState* s, LTreeItemHandle parent, std::vector<LTreeItemHandle>* rows) {
  for (LTreeItemHandle child : ChildrenOf(s, parent)) {
    rows->push_back(child);
    if (Node(s, child)->state & TVIS_EXPANDED) AppendShown(s, child, rows);
  }
}

std::vector<LTreeItemHandle> ShownRows(LTreeState* s) {
  std::vector<LTreeItemHandle> rows;
  AppendShown(s, TVI_ROOT, &rows);
  return rows;
}

// The index in the shown rows, or -1 when the item is unknown or hidden under a collapsed
// ancestor.
int32_t RowOf(const std::vector<LTreeItemHandle>& rows, LTreeItemHandle item) {
  auto it = std::find(rows.begin(), rows.end(), item);
  return it == rows.end() ? -1 : static_cast<int32_t>(it - rows.begin());
}

// Uses a display DC of its own, so text can be measured outside painting, for instance in a hit
// test. The font goes in first because the extent depends on it.
LSize Measure(LTreeState* s, const std::u16string& text) {
  PlatformDc dc = PlatformCreateDisplayDc();
  LSize size;
  PlatformSelectObject(dc, FontOr(s->font));
  PlatformGetTextExtentPoint(dc, text.data(), static_cast<int32_t>(text.size()), &size);
  PlatformDeleteDc(dc);
  return size;
}

int32_t ItemHeight(PlatformWindow w, LTreeState* s) {
  (void)w;
  if (s->itemHeight > 0) return s->itemHeight;
  // A font line of 13 pixels gives 17; one of 10 would give 14 and is raised to 16. The result is
  // never 0, which VisibleCount and HitTest rely on when they divide by it.
  return std::max<int32_t>(Measure(s, u"Ag").cy + 4, 16);
}

int32_t VisibleCount(PlatformWindow w, LTreeState* s) {
  LRect client;
  PlatformGetClientRect(w, &client);
  // Counts whole rows only: 100 pixels of client height at 17 per row is 5, and the partly shown
  // sixth does not count. This can be 0, so callers that page or scroll by it raise it to 1.
  return std::max(client.Height() / ItemHeight(w, s), 0);
}

// The extra indent step top-level items get with TVS_LINESATROOT. Without it they have no room on
// their left for a button or lines.
int32_t RootSteps(PlatformWindow w) { return (StyleOf(w) & TVS_LINESATROOT) ? 1 : 0; }

// Where the item's text starts, from the left edge.
int32_t TextLeft(PlatformWindow w, LTreeState* s, LTreeItemHandle item) {
  // With the default indent and TVS_LINESATROOT, an item at level 1 starts at (1 + 1) * 19 + 3 =
  // 41; without the style it starts at 22.
  int32_t left = (LevelOf(s, item) + RootSteps(w)) * s->indent + kTextPad;
  return left;
}

// The row needs no range check: one above the top gets a negative y, and one past the bottom lies
// below the client area.
LRect RowRect(PlatformWindow w, LTreeState* s, int32_t row) {
  LRect client;
  PlatformGetClientRect(w, &client);
  const int32_t h = ItemHeight(w, s);
  const int32_t y = (row - s->top) * h;
  return {0, y, client.right, y + h};
}

// The item must exist, as its text is measured here. Row and item must belong together; nothing
// checks that they do.
LRect TextRect(PlatformWindow w, LTreeState* s, LTreeItemHandle item, int32_t row) {
  LRect r = RowRect(w, s, row);
  r.left = TextLeft(w, s, item);
  r.right = r.left + Measure(s, Node(s, item)->text).cx + 2 * kTextPad;
  return r;
}

// The button's box in the indent step just before the text.
LRect ButtonRect(PlatformWindow w, LTreeState* s, LTreeItemHandle item, int32_t row) {
  const LRect r = RowRect(w, s, row);
  // Takes the pad off again to reach the end of the indent step, then goes back half a step. A
  // top-level item with TVS_LINESATROOT and indent 19 has its text at 22, so the centre is 22 - 3
  // - 9 = 10 and the box runs from 6 to 15.
  const int32_t centreX = TextLeft(w, s, item) - kTextPad - s->indent / 2;
  const int32_t centreY = (r.top + r.bottom) / 2;
  return {centreX - kButtonSize / 2, centreY - kButtonSize / 2, centreX - kButtonSize / 2 + kButtonSize,
          centreY - kButtonSize / 2 + kButtonSize};
}

// Painting and hit testing both ask this, so a button that is not drawn cannot be clicked.
// Top-level items need TVS_LINESATROOT as well as TVS_HASBUTTONS.
bool ShowsButton(PlatformWindow w, LTreeState* s, LTreeItemHandle item) {
  if (!(StyleOf(w) & TVS_HASBUTTONS)) return false;
  LTreeNode* n = Node(s, item);
  if (!n || !HasButton(*n)) return false;
  return n->parent != TVI_ROOT || RootSteps(w) > 0;
}

uint64_t IdOf(PlatformWindow w) { return static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)); }

// Describes an item for a notification. A missing item, such as kNoItem, leaves the struct zeroed.
// The text is not included and the mask says so; a handler that wants it sends TVM_GETITEMW.
void FillItem(LTreeState* s, LTreeItemHandle item, LTreeItem* out) {
  *out = {};
  LTreeNode* n = Node(s, item);
  if (!n) return;
  out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  out->item = item;
  out->state = n->state;
  out->stateMask = 0xFFFF;
  out->image = n->image;
  out->selectedImage = n->selectedImage;
  out->param = n->param;
}

// Sends synchronously and returns the parent's answer; without a parent it returns 0, which
// refuses nothing. The handler may send messages back that insert or delete items, so node
// pointers taken before this call must be looked up again.
int64_t Notify(PlatformWindow w, LTreeState* s, int32_t code, uint32_t action, LTreeItemHandle oldItem,
               LTreeItemHandle newItem) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return 0;
  LNotifyTreeView nm;
  nm.header = {w, IdOf(w), code};
  nm.action = action;
  FillItem(s, oldItem, &nm.itemOld);
  FillItem(s, newItem, &nm.itemNew);
  // The pointer position is read at the time of sending, also for changes made by keys or
  // messages.
  LPoint cursor;
  PlatformGetCursorPos(&cursor);
  PlatformScreenToClient(w, &cursor);
  nm.x = cursor.x;
  nm.y = cursor.y;
  return PlatformSendMessage(parent, WM_NOTIFY, nm.header.id, reinterpret_cast<int64_t>(&nm));
}

void UpdateScrollBar(PlatformWindow w, LTreeState* s) {
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.min = 0;
  // The maximum is inclusive: 10 rows give 0 to 9. An empty tree gives 0 rather than -1.
  info.max = std::max<int32_t>(static_cast<int32_t>(ShownRows(s).size()) - 1, 0);
  info.page = static_cast<uint32_t>(VisibleCount(w, s));
  info.pos = s->top;
  PlatformSetScrollInfo(w, SB_VERT, info, false);
}

// Keeps the top row within the rows, with a full last page.
void ClampTop(PlatformWindow w, LTreeState* s) {
  const int32_t rows = static_cast<int32_t>(ShownRows(s).size());
  // With 10 rows and 4 visible the highest top is 6, so the last page is full. When all rows fit,
  // the limit is 0. The inner maximum of 1 keeps the last row reachable in a window lower than one
  // row.
  s->top = std::clamp(s->top, 0, std::max(rows - std::max(VisibleCount(w, s), 1), 0));
}

// To be called after any change to the rows or their height. Clamping comes first because the
// scroll bar is given the resulting top.
void Changed(PlatformWindow w, LTreeState* s) {
  ClampTop(w, s);
  UpdateScrollBar(w, s);
  PlatformInvalidateRect(w, nullptr, true);
}

// Expands or collapses; user actions always tell the parent, TVM_EXPAND
// only until the item has been expanded once.
bool Expand(PlatformWindow w, LTreeState* s, LTreeItemHandle item, uint64_t code, bool byUser) {
  LTreeNode* n = Node(s, item);
  if (!n) return false;
  // The low two bits hold the action. TVE_COLLAPSERESET has to come with TVE_COLLAPSE: alone,
  // 0x8000 & 3 is 0 and the call is turned down below.
  uint64_t action = code & 0x3;
  const bool expanded = (n->state & TVIS_EXPANDED) != 0;
  if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (action != TVE_EXPAND && action != TVE_COLLAPSE) return false;
  const bool reset = (code & TVE_COLLAPSERESET) && action == TVE_COLLAPSE;
  // Expanding an expanded item or collapsing a collapsed one changes nothing. A reset goes on even
  // when already collapsed, because it still has TVIS_EXPANDEDONCE to clear.
  if ((action == TVE_EXPAND) == expanded && !reset) return false;
  // An item without children can still be expanded when childrenFlag is 1, which gives the parent
  // its chance to fill it in the notification below.
  if (action == TVE_EXPAND && n->children.empty() && n->childrenFlag != 1) return false;
  const bool tell = byUser || !(n->state & TVIS_EXPANDEDONCE);
  if (tell && Notify(w, s, TVN_ITEMEXPANDINGW, static_cast<uint32_t>(action), kNoItem, item)) return false;
  n = Node(s, item);  // the parent may have inserted children
  if (!n) return false;
  if (action == TVE_EXPAND) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    // With the bit cleared, the next TVM_EXPAND notifies the parent again. The children are kept.
    if (reset) n->state &= ~TVIS_EXPANDEDONCE;
  }
  if (tell) Notify(w, s, TVN_ITEMEXPANDEDW, static_cast<uint32_t>(action), kNoItem, item);
  // A caret hidden under a collapsed item moves up to it.
  if (action == TVE_COLLAPSE && s->caret != kNoItem) {
    for (LTreeNode* c = Node(s, s->caret); c; c = Node(s, c->parent)) {
      if (c->parent == item) {
        s->caret = item;
        break;
      }
    }
  }
  Changed(w, s);
  return true;
}

// Expands the ancestors and scrolls the item into view; true when it scrolled.
bool EnsureVisible(PlatformWindow w, LTreeState* s, LTreeItemHandle item) {
  LTreeNode* n = Node(s, item);
  if (!n) return false;
  std::vector<LTreeItemHandle> ancestors;
  // Collected from the item upwards, then expanded in reverse, so the outermost ancestor opens
  // first and its handlers run before those of the levels below it.
  for (LTreeItemHandle p = n->parent; p != TVI_ROOT && Node(s, p); p = Node(s, p)->parent) ancestors.push_back(p);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) Expand(w, s, *it, TVE_EXPAND, false);
  const int32_t row = RowOf(ShownRows(s), item);
  // The parent window may have refused to expand an ancestor, which leaves the item without a row
  // to scroll to.
  if (row < 0) return false;
  const int32_t visible = std::max(VisibleCount(w, s), 1);
  const int32_t before = s->top;
  if (row < s->top) s->top = row;
  // Scrolls just far enough to make the item the last whole row: with 5 visible, top 0 and row 7,
  // the top becomes 3.
  if (row >= s->top + visible) s->top = row - visible + 1;
  if (s->top == before) return false;
  Changed(w, s);
  return true;
}

// Moves the caret for the mouse, the keys and TVM_SELECTITEM alike; kNoItem clears it. Returns
// false for an unknown item or when the parent refuses. Selecting the current caret succeeds
// without selection notifications and only scrolls it into view.
bool Select(PlatformWindow w, LTreeState* s, LTreeItemHandle item, uint32_t action) {
  if (item != kNoItem && !Node(s, item)) return false;
  if (item == s->caret) {
    if (item != kNoItem) EnsureVisible(w, s, item);
    return true;
  }
  // The item is shown (its parents opened) before the selection moves.
  if (item != kNoItem) EnsureVisible(w, s, item);
  if (Notify(w, s, TVN_SELCHANGINGW, action, s->caret, item)) return false;
  if (item != kNoItem && !Node(s, item)) return false;  // the parent deleted it
  // Read after TVN_SELCHANGINGW, since the handler may itself have moved or cleared the caret.
  const LTreeItemHandle old = s->caret;
  if (LTreeNode* o = Node(s, old)) o->state &= ~TVIS_SELECTED;
  s->caret = item;
  if (LTreeNode* n = Node(s, item)) n->state |= TVIS_SELECTED;
  PlatformInvalidateRect(w, nullptr, true);
  // Sent once the caret and the state bits are updated, so a handler that asks for the caret gets
  // the new item.
  Notify(w, s, TVN_SELCHANGEDW, action, old, item);
  return true;
}

// Folds only A to Z; other characters compare by their code unit values, independent of the
// locale.
bool LessNoCase(const std::u16string& a, const std::u16string& b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char16_t x, char16_t y) { return lower(x) < lower(y); });
}

// Shared by insert and TVM_SETITEMW. Fields whose mask bit is clear keep their value, and a null
// text with TVIF_TEXT set empties the text.
void WriteFields(LTreeNode* n, const LTreeItem& item) {
  if (item.mask & TVIF_TEXT) n->text = item.text ? item.text : u"";
  if (item.mask & TVIF_IMAGE) n->image = item.image;
  if (item.mask & TVIF_SELECTEDIMAGE) n->selectedImage = item.selectedImage;
  if (item.mask & TVIF_PARAM) n->param = item.param;
  if (item.mask & TVIF_CHILDREN) n->childrenFlag = item.children;
  if (item.mask & TVIF_STATE) {
    // Selection and expansion follow their own messages.
    const uint32_t mask = item.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDEDONCE);
    // Only the masked bits change: a state of 0x22 written with state 0x10 and stateMask 0x30
    // becomes 0x12, so bold goes on, expanded goes off and selected stays.
    n->state = (n->state & ~mask) | (item.state & mask);
  }
}

LTreeItemHandle Insert(PlatformWindow w, LTreeState* s, const LTreeInsert& in) {
  // A parent of 0 means the top level, like TVI_ROOT.
  LTreeItemHandle parent = in.parent == 0 ? TVI_ROOT : in.parent;
  if (parent != TVI_ROOT && !Node(s, parent)) return kNoItem;
  std::vector<LTreeItemHandle>& siblings = ChildrenOf(s, parent);
  // The default is the end, which also serves an insertAfter that is not among these siblings.
  size_t at = siblings.size();
  if (in.insertAfter == TVI_FIRST) {
    at = 0;
  } else if (in.insertAfter == TVI_SORT) {
    const std::u16string text = (in.item.mask & TVIF_TEXT) && in.item.text ? in.item.text : u"";
    at = 0;
    while (at < siblings.size() && !LessNoCase(text, s->nodes[siblings[at]].text)) ++at;
  } else if (in.insertAfter != TVI_LAST) {
    auto it = std::find(siblings.begin(), siblings.end(), in.insertAfter);
    if (it != siblings.end()) at = static_cast<size_t>(it - siblings.begin()) + 1;
  }
  const LTreeItemHandle handle = s->nextHandle++;
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), handle);
  LTreeNode& n = s->nodes[handle];
  n.parent = parent;
  WriteFields(&n, in.item);
  Changed(w, s);
  return handle;
}

// Removes the children before the item, and notifies for each item while its node still exists, so
// the parent can read its param and release what belongs to it.
void DeleteTree(PlatformWindow w, LTreeState* s, LTreeItemHandle item) {
  LTreeNode* n = Node(s, item);
  if (!n) return;
  // A copy, because each recursive call erases its item from the real list.
  const std::vector<LTreeItemHandle> children = n->children;
  for (LTreeItemHandle c : children) DeleteTree(w, s, c);
  Notify(w, s, TVN_DELETEITEMW, 0, item, kNoItem);
  n = Node(s, item);
  if (!n) return;
  auto& siblings = ChildrenOf(s, n->parent);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
  // Neither handle may outlive its node, so both are cleared here.
  if (s->caret == item) s->caret = kNoItem;
  if (s->dropHilite == item) s->dropHilite = kNoItem;
  s->nodes.erase(item);
}

bool Delete(PlatformWindow w, LTreeState* s, LTreeItemHandle item) {
  // 0 is treated like TVI_ROOT and empties the whole tree, not just one item. The root entry
  // itself stays.
  if (item == TVI_ROOT || item == 0) {
    const std::vector<LTreeItemHandle> top = Root(s).children;
    for (LTreeItemHandle c : top) DeleteTree(w, s, c);
  } else {
    if (!Node(s, item)) return false;
    DeleteTree(w, s, item);
  }
  // Done once after the whole subtree is gone, not for each deleted item.
  Changed(w, s);
  return true;
}

// The neighbour under the same parent whether shown or not, or kNoItem past either end. Painting
// also uses it to decide where lines go on.
LTreeItemHandle Sibling(LTreeState* s, LTreeItemHandle item, int step) {
  LTreeNode* n = Node(s, item);
  if (!n) return kNoItem;
  const auto& siblings = ChildrenOf(s, n->parent);
  auto it = std::find(siblings.begin(), siblings.end(), item);
  const auto index = (it - siblings.begin()) + step;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(siblings.size())) return kNoItem;
  return siblings[static_cast<size_t>(index)];
}

// The neighbour by row, so it can cross levels: the row after an expanded item is its first child.
// Hidden items have no neighbour.
LTreeItemHandle ShownNeighbour(LTreeState* s, LTreeItemHandle item, int step) {
  const auto rows = ShownRows(s);
  const int32_t row = RowOf(rows, item);
  if (row < 0 || row + step < 0 || row + step >= static_cast<int32_t>(rows.size())) return kNoItem;
  return rows[static_cast<size_t>(row + step)];
}

LTreeItemHandle NextItem(PlatformWindow w, LTreeState* s, uint64_t code, LTreeItemHandle item) {
  switch (code) {
    case TVGN_ROOT:
      return Root(s).children.empty() ? kNoItem : Root(s).children.front();
    case TVGN_NEXT:
      return Sibling(s, item, 1);
    case TVGN_PREVIOUS:
      return Sibling(s, item, -1);
    case TVGN_PARENT: {
      LTreeNode* n = Node(s, item);
      return n && n->parent != TVI_ROOT ? n->parent : kNoItem;
    }
    case TVGN_CHILD: {
      // Lets a caller walk the tree from 0 or TVI_ROOT with the same code it uses for items.
      if (item == 0 || item == TVI_ROOT) return NextItem(w, s, TVGN_ROOT, 0);
      LTreeNode* n = Node(s, item);
      return n && !n->children.empty() ? n->children.front() : kNoItem;
    }
    case TVGN_FIRSTVISIBLE: {
      const auto rows = ShownRows(s);
      return s->top < static_cast<int32_t>(rows.size()) ? rows[static_cast<size_t>(s->top)] : kNoItem;
    }
    case TVGN_NEXTVISIBLE:
      return ShownNeighbour(s, item, 1);
    case TVGN_PREVIOUSVISIBLE:
      return ShownNeighbour(s, item, -1);
    // The last shown row of the whole tree, which may lie below the window's bottom edge.
    case TVGN_LASTVISIBLE: {
      const auto rows = ShownRows(s);
      return rows.empty() ? kNoItem : rows.back();
    }
    case TVGN_DROPHILITE:
      return s->dropHilite;
    case TVGN_CARET:
      return s->caret;
    default:
      return kNoItem;
  }
}

void HitTest(PlatformWindow w, LTreeState* s, LTreeHitTest* hit) {
  hit->item = kNoItem;
  hit->flags = 0;
  LRect client;
  PlatformGetClientRect(w, &client);
  if (hit->x < client.left) hit->flags |= TVHT_TOLEFT;
  if (hit->x >= client.right) hit->flags |= TVHT_TORIGHT;
  if (hit->y < client.top) hit->flags |= TVHT_ABOVE;
  if (hit->y >= client.bottom) hit->flags |= TVHT_BELOW;
  // Outside the client area only direction flags are answered, possibly two at a corner, and no
  // item. Returning here also keeps a negative y out of the row division.
  if (hit->flags) return;
  const auto rows = ShownRows(s);
  // With top 3 and 16 pixels per row, y = 40 gives 3 + 2 = row 5.
  const int32_t row = s->top + hit->y / ItemHeight(w, s);
  if (row >= static_cast<int32_t>(rows.size())) {
    hit->flags = TVHT_NOWHERE;
    return;
  }
  const LTreeItemHandle item = rows[static_cast<size_t>(row)];
  hit->item = item;
  const LRect text = TextRect(w, s, item, row);
  // Tested from right to left, so the button check is reached only for points left of the text.
  // Exactly one flag results, and Click depends on it.
  if (hit->x >= text.right)
    hit->flags = TVHT_ONITEMRIGHT;
  else if (hit->x >= text.left)
    hit->flags = TVHT_ONITEMLABEL;
  else if (ShowsButton(w, s, item) && Inside(ButtonRect(w, s, item, row), hit->x, hit->y))
    hit->flags = TVHT_ONITEMBUTTON;
  else
    hit->flags = TVHT_ONITEMINDENT;
}

uint32_t ColourOr(uint32_t colour, int32_t sysColor) {
  return colour == kDefaultColour ? PlatformGetSysColor(sysColor) : colour;
}

// Sends the struct itself, so the parent's changes to the colours are there for the caller to read
// afterwards. Without a parent the drawing is the default one.
int64_t AskParent(PlatformWindow w, LNotifyTreeCustomDraw* cd) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return CDRF_DODEFAULT;
  cd->draw.header = {w, IdOf(w), NM_CUSTOMDRAW};
  return PlatformSendMessage(parent, WM_NOTIFY, cd->draw.header.id, reinterpret_cast<int64_t>(cd));
}

// Draws the connecting lines, then the button over them. The item must exist, and the row must be
// its own.
void PaintLinesAndButton(PlatformWindow w, PlatformDc dc, LTreeState* s, LTreeItemHandle item, int32_t row,
                         uint32_t lineColour) {
  const uint32_t style = StyleOf(w);
  const LRect box = ButtonRect(w, s, item, row);
  const int32_t cx = (box.left + box.right) / 2;
  const int32_t cy = (box.top + box.bottom) / 2;
  LTreeNode* n = Node(s, item);
  if ((style & TVS_HASLINES) && (n->parent != TVI_ROOT || RootSteps(w))) {
    const LRect r = RowRect(w, s, row);
    PlatformGdiObject old = PlatformSelectObject(dc, SharedPen(lineColour));
    // The upper half is left out only for the first top-level item, which has nothing above to
    // connect to.
    PlatformMoveTo(dc, cx, Sibling(s, item, -1) || n->parent != TVI_ROOT ? r.top : cy, nullptr);
    // Goes on to the bottom edge when a sibling follows, and otherwise ends at the centre as a
    // corner.
    PlatformLineTo(dc, cx, Sibling(s, item, 1) ? r.bottom : cy);
    PlatformMoveTo(dc, cx, cy, nullptr);
    PlatformLineTo(dc, TextLeft(w, s, item) - 1, cy);
    // The lines of ancestors with siblings below run on through this row.
    int32_t x = cx;
    for (LTreeItemHandle up = n->parent; up != TVI_ROOT; up = Node(s, up)->parent) {
      // Each ancestor's column lies one indent step further left. The step comes before the
      // checks, so an ancestor without a following sibling still moves x along.
      x -= s->indent;
      if (Node(s, up)->parent == TVI_ROOT && !RootSteps(w)) break;
      if (!Sibling(s, up, 1)) continue;
      PlatformMoveTo(dc, x, r.top, nullptr);
      PlatformLineTo(dc, x, r.bottom);
    }
    PlatformSelectObject(dc, old);
  }
  if (!ShowsButton(w, s, item)) return;
  // Filled with the background first, to cover the lines that cross at the box's centre.
  PlatformFillRect(dc, box, SharedBrush(ColourOr(s->bkColour, COLOR_WINDOW)));
  PlatformFrameRect(dc, box, SharedBrush(lineColour));
  PlatformGdiObject old = PlatformSelectObject(dc, SharedPen(ColourOr(s->textColour, COLOR_WINDOWTEXT)));
  PlatformMoveTo(dc, box.left + 2, cy, nullptr);
  PlatformLineTo(dc, box.right - 2, cy);
  // The vertical stroke turns the minus into a plus for a collapsed item.
  if (!(n->state & TVIS_EXPANDED)) {
    PlatformMoveTo(dc, cx, box.top + 2, nullptr);
    PlatformLineTo(dc, cx, box.bottom - 2);
  }
  PlatformSelectObject(dc, old);
}

void Paint(PlatformWindow w, LTreeState* s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  const uint32_t bk = ColourOr(s->bkColour, COLOR_WINDOW);
  PlatformFillRect(dc, paint.client(), SharedBrush(bk));
  LNotifyTreeCustomDraw cd;
  cd.draw.drawStage = CDDS_PREPAINT;
  cd.draw.dc = dc;
  cd.draw.rect = paint.client();
  const int64_t answer = AskParent(w, &cd);
  // The parent has drawn the tree itself. The background is already filled by then, and no font
  // has been selected that would need putting back.
  if (answer & CDRF_SKIPDEFAULT) return;
  PlatformGdiObject oldFont = PlatformSelectObject(dc, FontOr(s->font));
  PlatformSetBkMode(dc, TRANSPARENT);
  const bool focused = PlatformGetFocus() == w;
  const uint32_t lineColour = ColourOr(s->lineColour, COLOR_GRAYTEXT);
  const auto rows = ShownRows(s);
  // One row more than fits whole, for the partly visible one at the bottom.
  const int32_t visible = VisibleCount(w, s) + 1;
  for (int32_t row = s->top; row < static_cast<int32_t>(rows.size()) && row < s->top + visible; ++row) {
    const LTreeItemHandle item = rows[static_cast<size_t>(row)];
    LTreeNode* n = Node(s, item);
    const bool selected = item == s->caret || item == s->dropHilite;
    // The drop target is highlighted regardless of focus; the caret needs the focus or
    // TVS_SHOWSELALWAYS.
    const bool showSelection = selected && (focused || (StyleOf(w) & TVS_SHOWSELALWAYS) || item == s->dropHilite);
    cd.draw.itemSpec = static_cast<uint64_t>(item);
    cd.draw.itemState = (selected ? CDIS_SELECTED : 0) | (focused && item == s->caret ? CDIS_FOCUS : 0u);
    cd.draw.itemParam = n->param;
    cd.draw.rect = RowRect(w, s, row);
    cd.level = LevelOf(s, item);
    // Set before the parent is asked, which makes these the defaults it may overwrite. An
    // unfocused selection keeps the normal text colour on its grey background.
    cd.textColour = showSelection && focused ? PlatformGetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : ColourOr(s->textColour, COLOR_WINDOWTEXT);
    cd.textBackColour = showSelection ? (focused ? PlatformGetSysColor(COLOR_HIGHLIGHT) : kUnfocusedSelection) : bk;
    int64_t itemAnswer = CDRF_DODEFAULT;
    if (answer & CDRF_NOTIFYITEMDRAW) {
      cd.draw.drawStage = CDDS_ITEMPREPAINT;
      itemAnswer = AskParent(w, &cd);
      // The handler may have deleted the item. Leaving the loop rather than the function lets the
      // old font be selected back below.
      n = Node(s, item);
      if (!n) break;
    }
    if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
      PaintLinesAndButton(w, dc, s, item, row, lineColour);
      LRect text = TextRect(w, s, item, row);
      // Extends only to the right: the highlight still starts at the item's text, not at the
      // window's edge.
      if (StyleOf(w) & TVS_FULLROWSELECT) text.right = paint.client().right;
      // Compared with the background rather than with the selection, so a colour set by the parent
      // is filled as well.
      if (cd.textBackColour != bk) PlatformFillRect(dc, text, SharedBrush(cd.textBackColour));
      PlatformSetTextColor(dc, cd.textColour);
      LRect inner = {text.left + kTextPad, text.top, text.right - kTextPad, text.bottom};
      std::u16string shown = n->text;
      PlatformDrawText(dc, shown.data(), static_cast<int32_t>(shown.size()), &inner,
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      if (focused && item == s->caret) PlatformFrameRect(dc, text, SharedBrush(lineColour));
    }
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT) {
      cd.draw.drawStage = CDDS_ITEMPOSTPAINT;
      AskParent(w, &cd);
    }
  }
  PlatformSelectObject(dc, oldFont);
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    // Reset so the final notification carries nothing from the last item drawn.
    cd = {};
    cd.draw.drawStage = CDDS_POSTPAINT;
    cd.draw.dc = dc;
    cd.draw.rect = paint.client();
    AskParent(w, &cd);
  }
}

// Up, down and paging move by shown rows. Left collapses an expanded item, and otherwise goes to
// its parent; right expands a collapsed one, and otherwise goes to its first child.
void Key(PlatformWindow w, LTreeState* s, uint32_t key) {
  const auto rows = ShownRows(s);
  if (rows.empty()) return;
  const int32_t row = RowOf(rows, s->caret);
  const int32_t last = static_cast<int32_t>(rows.size()) - 1;
  // One less than a full page, so one row stays in view as context: with 10 visible the caret
  // moves by 9.
  const int32_t page = std::max(VisibleCount(w, s) - 1, 1);
  // Clamping lets the callers pass rows beyond either end, so page down near the bottom lands on
  // the last item.
  auto go = [&](int32_t to) { Select(w, s, rows[static_cast<size_t>(std::clamp(to, 0, last))], TVC_BYKEYBOARD); };
  LTreeNode* n = Node(s, s->caret);
  switch (key) {
    case VK_UP:
      // Row is -1 without a shown caret; up and down then both start at the first row.
      go(row < 0 ? 0 : row - 1);
      break;
    case VK_DOWN:
      go(row < 0 ? 0 : row + 1);
      break;
    case VK_PRIOR:
      go(row - page);
      break;
    case VK_NEXT:
      go(row + page);
      break;
    case VK_HOME:
      go(0);
      break;
    case VK_END:
      go(last);
      break;
    case VK_LEFT:
      if (n && (n->state & TVIS_EXPANDED))
        Expand(w, s, s->caret, TVE_COLLAPSE, true);
      else if (n && n->parent != TVI_ROOT)
        Select(w, s, n->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (n && !(n->state & TVIS_EXPANDED) && HasButton(*n))
        Expand(w, s, s->caret, TVE_EXPAND, true);
      else if (n && !n->children.empty())
        Select(w, s, n->children.front(), TVC_BYKEYBOARD);
      break;
    default:
      break;
  }
}

void Click(PlatformWindow w, LTreeState* s, int64_t lparam, bool twice) {
  // Focus comes before the hit test and any notification, so the selection is painted as focused.
  PlatformSetFocus(w);
  LTreeHitTest hit;
  hit.x = PointX(lparam);
  hit.y = PointY(lparam);
  HitTest(w, s, &hit);
  if (!hit.item) return;
  // A press on the button only toggles and leaves the caret where it is. The second press of a
  // double click arrives here too and toggles again.
  if (hit.flags & TVHT_ONITEMBUTTON) {
    Expand(w, s, hit.item, TVE_TOGGLE, true);
    return;
  }
  // With TVS_FULLROWSELECT the indent and the space right of the text select as well; otherwise
  // only the label does, of the flags HitTest sets.
  if ((hit.flags & TVHT_ONITEM) || (StyleOf(w) & TVS_FULLROWSELECT)) {
    Select(w, s, hit.item, TVC_BYMOUSE);
    if (twice) Expand(w, s, hit.item, TVE_TOGGLE, true);
  }
}

void RightClick(PlatformWindow w, LTreeState* s, int64_t lparam) {
  (void)s;
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  LNotifyHeader nm{w, IdOf(w), NM_RCLICK};
  // A nonzero answer means the parent has handled the click, and no WM_CONTEXTMENU follows. That
  // message takes screen coordinates, hence the conversion.
  if (PlatformSendMessage(parent, WM_NOTIFY, nm.id, reinterpret_cast<int64_t>(&nm))) return;
  LPoint at{PointX(lparam), PointY(lparam)};
  PlatformClientToScreen(w, &at);
  PlatformSendMessage(parent, WM_CONTEXTMENU, w, PackPoint(at.x, at.y));
}

// Takes any row, even a negative one, and lets ClampTop limit it. It repaints only when the top
// really moved.
void ScrollTo(PlatformWindow w, LTreeState* s, int32_t top) {
  const int32_t before = s->top;
  s->top = top;
  ClampTop(w, s);
  if (s->top == before) return;
  UpdateScrollBar(w, s);
  PlatformInvalidateRect(w, nullptr, true);
}

void VScroll(PlatformWindow w, LTreeState* s, uint64_t wparam) {
  const int32_t page = std::max(VisibleCount(w, s), 1);
  switch (wparam & 0xFFFF) {
    case SB_LINEUP:
      ScrollTo(w, s, s->top - 1);
      break;
    case SB_LINEDOWN:
      ScrollTo(w, s, s->top + 1);
      break;
    case SB_PAGEUP:
      ScrollTo(w, s, s->top - page);
      break;
    case SB_PAGEDOWN:
      ScrollTo(w, s, s->top + page);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The thumb position comes in the high word, so it reaches row 65535 at most.
      ScrollTo(w, s, static_cast<int32_t>((wparam >> 16) & 0xFFFF));
      break;
    case SB_TOP:
      ScrollTo(w, s, 0);
      break;
    case SB_BOTTOM:
      // Past the last valid top on purpose; ClampTop brings it back to the last full page.
      ScrollTo(w, s, static_cast<int32_t>(ShownRows(s).size()));
      break;
    default:
      break;
  }
}

int64_t SetColour(PlatformWindow w, uint32_t* colour, int64_t lparam) {
  const uint32_t old = *colour;
  *colour = lparam == -1 ? kDefaultColour : static_cast<uint32_t>(lparam);
  PlatformInvalidateRect(w, nullptr, true);
  // The unset colour is reported as a 64-bit -1, not as 4294967295, so it can be compared with -1
  // and passed back to restore the system's colour.
  return old == kDefaultColour ? int64_t{-1} : int64_t{old};
}

int64_t GetColour(uint32_t colour) { return colour == kDefaultColour ? int64_t{-1} : int64_t{colour}; }

bool GetItem(LTreeState* s, LTreeItem* item) {
  LTreeNode* n = Node(s, item->item);
  if (!n) return false;
  if (item->mask & TVIF_TEXT) {
    if (item->text && item->textMax > 0) {
      // One character is kept for the terminator: "Hello" with a textMax of 4 is answered as
      // "Hel".
      const size_t count = std::min(n->text.size(), static_cast<size_t>(item->textMax - 1));
      std::copy_n(n->text.begin(), count, item->text);
      item->text[count] = 0;
    }
  }
  if (item->mask & TVIF_IMAGE) item->image = n->image;
  if (item->mask & TVIF_SELECTEDIMAGE) item->selectedImage = n->selectedImage;
  if (item->mask & TVIF_PARAM) item->param = n->param;
  // Reports whether the item counts as having children, so it is 1 for a childrenFlag of 1 even
  // while the list is empty.
  if (item->mask & TVIF_CHILDREN) item->children = HasButton(*n) ? 1 : 0;
  if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
  return true;
}

}  // namespace

int64_t TreeViewProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LTreeState* s = StateOf<LTreeState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LTreeState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      DetachState<LTreeState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    default:
      break;
  }
  // Messages can arrive before WM_NCCREATE has attached the state or after WM_NCDESTROY has
  // removed it.
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only cause flicker.
      return 1;
    case WM_PAINT:
      Paint(w, s);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move between its controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      s->font = static_cast<PlatformGdiObject>(wparam);
      if (lparam) PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return static_cast<int64_t>(s->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_SIZE:
      Changed(w, s);
      return 0;
    case WM_KEYDOWN:
      Key(w, s, static_cast<uint32_t>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Click(w, s, lparam, message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_RBUTTONDOWN:
      RightClick(w, s, lparam);
      return 0;
    case WM_VSCROLL:
      VScroll(w, s, wparam);
      return 0;
    case WM_MOUSEWHEEL:
      // One notch is 120 and moves 3 rows: 120 scrolls up by 3, -240 down by 6. The division
      // truncates, so a delta below 120 moves nothing.
      ScrollTo(w, s, s->top - static_cast<int16_t>((wparam >> 16) & 0xFFFF) / 120 * 3);
      return 0;
    case TVM_INSERTITEMW:
      return lparam ? Insert(w, s, *reinterpret_cast<const LTreeInsert*>(lparam)) : kNoItem;
    case TVM_DELETEITEM:
      return Delete(w, s, lparam) ? 1 : 0;
    case TVM_EXPAND:
      return Expand(w, s, lparam, wparam, false) ? 1 : 0;
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<LTreeItemRect*>(lparam);
      if (!r) return 0;
      const int32_t row = RowOf(ShownRows(s), r->item);
      if (row < 0) return 0;
      r->rect = wparam ? TextRect(w, s, r->item, row) : RowRect(w, s, row);
      return 1;
    }
    case TVM_GETCOUNT:
      // The root entry is made on demand and is not an item; it is subtracted only once it exists.
      return static_cast<int64_t>(s->nodes.size()) - (s->nodes.count(TVI_ROOT) ? 1 : 0);
    case TVM_GETINDENT:
      return s->indent;
    case TVM_SETINDENT:
      s->indent = std::max(static_cast<int32_t>(wparam), kMinimumIndent);
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case TVM_GETIMAGELIST:
      // wparam is unsigned, so this one comparison keeps the index within the three slots.
      return wparam <= TVSIL_STATE ? s->imageLists[wparam] : 0;
    case TVM_SETIMAGELIST: {
      if (wparam > TVSIL_STATE) return 0;
      const int64_t old = s->imageLists[wparam];
      s->imageLists[wparam] = lparam;
      return old;
    }
    case TVM_GETNEXTITEM:
      return NextItem(w, s, wparam, lparam);
    case TVM_SELECTITEM:
      if (wparam == TVGN_CARET) return Select(w, s, lparam, TVC_UNKNOWN) ? 1 : 0;
      if (wparam == TVGN_DROPHILITE) {
        // 0 clears the drop target; any other handle must exist.
        if (lparam && !Node(s, lparam)) return 0;
        s->dropHilite = lparam;
        PlatformInvalidateRect(w, nullptr, true);
        return 1;
      }
      if (wparam == TVGN_FIRSTVISIBLE) {
        const int32_t row = RowOf(ShownRows(s), lparam);
        if (row < 0) return 0;
        ScrollTo(w, s, row);
        return 1;
      }
      return 0;
    case TVM_GETVISIBLECOUNT:
      return VisibleCount(w, s);
    case TVM_HITTEST: {
      auto* hit = reinterpret_cast<LTreeHitTest*>(lparam);
      if (!hit) return 0;
      HitTest(w, s, hit);
      return hit->item;
    }
    case TVM_ENSUREVISIBLE:
      return EnsureVisible(w, s, lparam) ? 1 : 0;
    case TVM_SETITEMHEIGHT: {
      // Taken before the change, so the caller gets the height in use, also when it came from the
      // font.
      const int32_t old = ItemHeight(w, s);
      // The low word is read as signed: 0xFFFF is -1, which like 0 returns to the height taken
      // from the font.
      const auto h = static_cast<int32_t>(static_cast<int16_t>(wparam & 0xFFFF));
      s->itemHeight = h > 0 ? h : 0;
      Changed(w, s);
      return old;
    }
    case TVM_GETITEMHEIGHT:
      return ItemHeight(w, s);
    case TVM_SETBKCOLOR:
      return SetColour(w, &s->bkColour, lparam);
    case TVM_GETBKCOLOR:
      return GetColour(s->bkColour);
    case TVM_SETTEXTCOLOR:
      return SetColour(w, &s->textColour, lparam);
    case TVM_GETTEXTCOLOR:
      return GetColour(s->textColour);
    case TVM_SETLINECOLOR:
      return SetColour(w, &s->lineColour, lparam);
    case TVM_GETLINECOLOR:
      return GetColour(s->lineColour);
    case TVM_GETITEMSTATE: {
      LTreeNode* n = Node(s, static_cast<LTreeItemHandle>(wparam));
      return n ? (n->state & static_cast<uint32_t>(lparam)) : 0;
    }
    case TVM_GETITEMW:
      return lparam && GetItem(s, reinterpret_cast<LTreeItem*>(lparam)) ? 1 : 0;
    case TVM_SETITEMW: {
      auto* item = reinterpret_cast<const LTreeItem*>(lparam);
      LTreeNode* n = item ? Node(s, item->item) : nullptr;
      if (!n) return 0;
      WriteFields(n, *item);
      // The new state may show or hide rows, so the scroll range is renewed too, not just the
      // picture.
      Changed(w, s);
      return 1;
    }
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
