// Tree rows of a stored-row grid (GRS_TREE): nodes, the display order rebuilt
// from the expanded nodes, navigation, sorting of siblings and deletion of
// subtrees. Every walk is a loop, so a tree of any depth is safe.
#include <algorithm>

#include "controls/ReportGridCore.h"

// Null for a handle not in nodes_; the pointer goes into the map entry and ends when that node is
// erased.
ReportGridCore::TreeNode* ReportGridCore::Node(ReportNode node) {
    const auto it = nodes_.find(node);
    return it == nodes_.end() ? nullptr : &it->second;
}

const ReportGridCore::TreeNode* ReportGridCore::Node(ReportNode node) const {
    const auto it = nodes_.find(node);
    return it == nodes_.end() ? nullptr : &it->second;
}

// 0 for a missing row or for a row whose node is no longer in nodes_.
ReportNode ReportGridCore::NodeOfRow(int dataIndex) const {
    const GridRow* row = StoredRow(dataIndex);
    return row && Node(row->node) ? row->node : 0;
}

// The root has no row, so it gives -2, the same as a missing node.
int ReportGridCore::NodeRow(ReportNode node) const {
    const TreeNode* n = node == kRootNode ? nullptr : Node(node);
    return n ? n->row : -2;
}

// A missing node gives depth 0.
int ReportGridCore::NodeDepth(ReportNode node) const {
    const TreeNode* n = Node(node);
    return n ? n->depth : 0;
}

bool ReportGridCore::NodeExpanded(ReportNode node) const {
    const TreeNode* n = Node(node);
    return n && n->expanded;
}

// Walks up the parent chain; true only if `ancestor` is a parent somewhere on the way, so a node
// is not below itself. The walk stops at a 0 parent or a missing node.
bool ReportGridCore::IsBelow(ReportNode node, ReportNode ancestor) const {
    for (const TreeNode* n = Node(node); n && n->parent; n = Node(n->parent))
        if (n->parent == ancestor)
            return true;
    return false;
}

// The old indent is removed with the old treeIndent_ before the new value is stored, so the column
// loses exactly what it gained. A negative value counts as 0.
void ReportGridCore::SetTreeIndent(int pixels) {
    ApplyTreeIndent(false);
    treeIndent_ = std::max(0, pixels);
    ApplyTreeIndent(true);
    ScrollTo(0, hScroll_);
    if (view_)
        view_->HeaderChanged();
}

// indentedSubItem_ holds the column carrying the extra width, or -1 for none. A call that matches
// the current state does nothing, so the indent is never added twice.
void ReportGridCore::ApplyTreeIndent(bool on) {
    if (on == (indentedSubItem_ >= 0))
        return;
    // Widens the column at display position 0, including its minimum and, when one is set (>0),
    // its maximum.
    if (on) {
        const int sub = ColumnPositionToSubItem(0);
        if (sub < 0 || treeIndent_ <= 0)
            return;
        GridSubItem& def = defs_[sub];
        def.width += treeIndent_;
        def.minWidth += treeIndent_;
        if (def.maxWidth > 0)
            def.maxWidth += treeIndent_;
        indentedSubItem_ = sub;
    } else {
        // Removal uses the recorded column, even if the column order has changed since. A width
        // that drops under 20 with no minimum becomes 20; for example, 30 - 16 = 14 becomes 20.
        // The width is then clamped to the minimum and maximum.
        GridSubItem& def = defs_[indentedSubItem_];
        indentedSubItem_ = -1;
        def.minWidth = std::max(0, def.minWidth - treeIndent_);
        if (def.maxWidth > 0)
            def.maxWidth = std::max(1, def.maxWidth - treeIndent_);
        int width = def.width - treeIndent_;
        if (width < 20 && def.minWidth <= 0)
            width = 20;
        width = std::max(width, def.minWidth);
        if (def.maxWidth > 0)
            width = std::min(width, def.maxWidth);
        def.width = width;
    }
    RecountTotalWidth();
}

// ---------------------------------------------------------------- the displayed rows

void ReportGridCore::RebuildTree() {
    // Rebuilds viewOrder_ by a pre-order walk over expanded nodes, without recursion, and resets
    // the expanded/collapsed bits and indents of each listed row.
    if (!TreeMode())
        return;
    viewOrder_.clear();
    deepest_ = 0;
    // Rows are indented by depth only while column 0 is shown at display position 0; otherwise
    // every indent is 0.
    const bool displayed = ColumnPositionToSubItem(0) == 0;
    const TreeNode* root = Node(kRootNode);
    ReportNode id = root ? root->firstChild : 0;
    while (id) {
        TreeNode& node = nodes_[id];
        // Nodes without a valid row are walked through but not listed. Only nodes with children
        // get an expanded or collapsed bit.
        if (node.row >= 0 && node.row < StoredCount()) {
            GridRow& row = rows_[node.row];
            viewOrder_.push_back(node.row);
            row.state &= ~(GIS_COLLAPSED | GIS_EXPANDED);
            row.indent = displayed ? node.depth : 0;
            deepest_ = std::max(deepest_, row.indent);
            if (node.firstChild)
                row.state |= node.expanded ? GIS_EXPANDED : GIS_COLLAPSED;
        }
        // An expanded node with children is entered. Otherwise the walk climbs until a node has a
        // next sibling, or stops at the root. For example, with A expanded over A1 and A2, then B,
        // the order is A, A1, A2, B.
        if (node.expanded && node.firstChild) {
            id = node.firstChild;
            continue;
        }
        while (id && id != kRootNode && !nodes_[id].nextSibling) id = nodes_[id].parent;
        id = (id && id != kRootNode) ? nodes_[id].nextSibling : 0;
    }
    itemCount_ = static_cast<int>(viewOrder_.size());
    MarkPositionsStale();
    // Auto-sizing is skipped during Sort, which sets sorting_ around its own rebuild.
    if (!sorting_)
        AutoSizeTreeColumn();
    if (groupColumn_ >= 0)
        RecomputeGroups();
}

// Only runs when column 0 has HDF_TREEAUTOSIZE. The wanted content width is deepest_ rows' worth
// of pixels, but at least the minimum width less any indent.
void ReportGridCore::AutoSizeTreeColumn() {
    if (defs_.empty() || !(defs_[0].format & HDF_TREEAUTOSIZE))
        return;
    const int indent = indentedSubItem_ == 0 ? treeIndent_ : 0;
    const int wanted = std::max(deepest_ * rowHeight_, defs_[0].minWidth - indent);
    // Changes under half a row (at least 1 pixel) are ignored. For example, with rowHeight_ 20, a
    // width of 60 against a wanted 66 differs by 6, under 10, so nothing changes.
    if (std::abs(wanted - (defs_[0].width - indent)) < std::max(1, rowHeight_ / 2))
        return;
    ApplyTreeIndent(false);
    defs_[0].width = wanted;
    ApplyTreeIndent(true);
    RecountTotalWidth();
    ScrollTo(0, hScroll_);
    NotifyParent(RGN_COLUMN_AUTOSIZED, -2, -1, 0);
    if (view_)
        view_->HeaderChanged();
}

// ---------------------------------------------------------------- inserting nodes

void ReportGridCore::LinkNode(ReportNode id, TreeNode& node, ReportNode where, int sortColumn, bool ascending) {
    // The parent must already be in nodes_; InsertNode checks this. The new node itself is stored
    // only after linking, so it is not yet in the sibling walk.
    TreeNode& parent = nodes_[node.parent];
    // An empty child list, or kNodeFirst, puts the node at the front.
    if (!parent.firstChild || where == kNodeFirst) {
        node.nextSibling = parent.firstChild;
        parent.firstChild = id;
        return;
    }
    ReportNode previous = 0;
    ReportNode sibling = parent.firstChild;
    // Sorted insert: the node goes before the first sibling it strictly precedes, so among equal
    // keys it goes last. A sibling's own sortColumn overrides the one passed in.
    if (where == kNodeSort) {
        while (sibling) {
            const TreeNode& s = nodes_[sibling];
            const int column = s.sortColumn >= 0 ? s.sortColumn : sortColumn;
            const int order = column >= 0 ? CompareItems(node.row, column, s.row, column, false) : 0;
            if (ascending ? order < 0 : order > 0)
                break;
            previous = sibling;
            sibling = s.nextSibling;
        }
    } else {
        // After the given sibling; a handle that is no child of this parent appends.
        while (sibling) {
            previous = sibling;
            if (sibling == where)
                break;
            sibling = nodes_[sibling].nextSibling;
        }
    }
    // `previous` is still 0 only when the node precedes the first child, so it becomes the new
    // first child.
    if (!previous) {
        node.nextSibling = parent.firstChild;
        parent.firstChild = id;
        return;
    }
    node.nextSibling = nodes_[previous].nextSibling;
    nodes_[previous].nextSibling = id;
}

// Inserts a node whose only set field is its text.
ReportNode ReportGridCore::InsertNode(const QString& text, ReportNode parent, ReportNode where, int sortColumn) {
    CGridItem cell(0, 0);
    cell.mask = GIF_TEXT;
    cell.text = text;
    return InsertNode(cell, parent, where, sortColumn);
}

// Returns 0 in owner-data mode, outside tree mode, with no columns, or for a missing parent. The
// root node is created on first use, and parent 0 means the root.
ReportNode ReportGridCore::InsertNode(const CGridItem& cell, ReportNode parent, ReportNode where, int sortColumn) {
    if (OwnerData() || !TreeMode() || SubItemCount() == 0)
        return 0;
    if (!Node(kRootNode))
        nodes_[kRootNode] = TreeNode{};
    if (parent == 0)
        parent = kRootNode;
    const TreeNode* parentNode = Node(parent);
    if (!parentNode)
        return 0;
    // The focus is kept as a node, because the rebuild renumbers display positions.
    const ReportNode focus = focusRow_ >= 0 && focusRow_ < itemCount_ ? NodeOfRow(DataIndex(focusRow_)) : 0;
    // Data rows are always appended, so a node's data index follows insertion order; the display
    // order comes only from the tree.
    const int index = StoredCount();
    GridRow row;
    row.cells.assign(defs_.size(), CGridItem());
    const ReportNode id = nextNode_++;
    row.node = id;
    rows_.push_back(std::move(row));
    selected_.push_back(0);
    TreeNode node;
    node.parent = parent;
    node.row = index;
    node.sortColumn = sortColumn;
    node.depth = parentNode->depth + 1;
    CGridItem stored = cell;
    stored.item = index;
    if (stored.subItem < 0 || stored.subItem >= SubItemCount())
        stored.subItem = 0;
    // The cell is stored before linking, so a sorted insert compares the new row's real contents.
    SetItem(stored);
    LinkNode(id, node, where, sortColumn, true);
    // Stored after LinkNode, which has set its nextSibling through the reference.
    nodes_[id] = node;
    RebuildTree();
    PlaceFocusOnNode(focus);
    return id;
}

// No node, or the root, clears the focus to -1. A node hidden under a collapsed ancestor leaves
// the focus as it is and scrolls to the top. Otherwise the node's row gets the focus and is
// scrolled into view.
void ReportGridCore::PlaceFocusOnNode(ReportNode node) {
    const int row = NodeRow(node);
    if (row < 0) {
        focusRow_ = -1;
        return;
    }
    const int position = PositionOf(row);
    if (position < 0) {
        ScrollTo(1, 0);
        return;
    }
    focusRow_ = position;
    rows_[row].state |= GIS_FOCUSED;
    EnsureVisible(row, true);
}

// ---------------------------------------------------------------- expanding

int ReportGridCore::Expand(ReportNode node, int action) {
    // Action 0 collapses, 1 expands and 2 toggles; other actions, the root or a missing node
    // return 0.
    TreeNode* n = node == kRootNode ? nullptr : Node(node);
    if (!TreeMode() || !n || action < 0 || action > 2)
        return 0;
    n->expanded = action == 2 ? !n->expanded : action == 1;
    const int focusIndex = focusRow_ >= 0 && focusRow_ < itemCount_ ? DataIndex(focusRow_) : -1;
    // The old focus bit is cleared before the rebuild; the data index is kept to find the focus
    // again.
    if (focusIndex >= 0)
        rows_[focusIndex].state &= ~GIS_FOCUSED;
    RebuildTree();
    if (focusIndex >= 0) {
        // The focus climbs to the nearest row still shown; hidden rows below it leave the selection.
        ReportNode shown = rows_[focusIndex].node;
        while (shown && shown != kRootNode && PositionOf(nodes_[shown].row) < 0) shown = nodes_[shown].parent;
        // Selected rows that are now hidden under that node lose their flag and leave selection_;
        // rows hidden under other collapsed nodes stay selected.
        if (shown && shown != kRootNode) {
            focusRow_ = PositionOf(nodes_[shown].row);
            rows_[nodes_[shown].row].state |= GIS_FOCUSED;
            for (int& index : selection_) {
                if (PositionOf(index) < 0 && IsBelow(rows_[index].node, shown)) {
                    selected_[index] = 0;
                    index = -1;
                }
            }
            std::erase(selection_, -1);
        }
    }
    int top = std::min(topRow_, std::max(0, itemCount_ - 1));
    int last = top;
    StoredCountRows(true, &top, &last, false);
    // When the focus is on or just after the page, the top becomes the first row of a page ending
    // at `last`, which fills the page upward when rows below vanished.
    if (focusRow_ <= last + 1)
        top = StoredFirstEndingAt(last, true);
    ScrollTo(1, std::max(0, top));
    if (view_)
        view_->InvalidateAll();
    return 1;
}

// Sets each node from `node` down, using the same action codes as Expand, with a stack instead of
// recursion. The root's own flag is never set.
int ReportGridCore::ExpandAll(ReportNode node, int action, int depthLimit) {
    if (!TreeMode() || !Node(node) || action < 0 || action > 2)
        return 0;
    const int baseDepth = NodeDepth(node);
    std::vector<ReportNode> todo{node};
    while (!todo.empty()) {
        const ReportNode id = todo.back();
        todo.pop_back();
        TreeNode& n = nodes_[id];
        if (id != kRootNode)
            n.expanded = action == 2 ? !n.expanded : action == 1;
        // Nodes at the depth limit are set but their children are not visited. For example, a
        // limit of 1 from a node at depth 2 changes that node and its depth-3 children only.
        if (depthLimit > 0 && n.depth - baseDepth >= depthLimit)
            continue;
        for (ReportNode child = n.firstChild; child; child = nodes_[child].nextSibling) todo.push_back(child);
    }
    // One rebuild and the focus rules of a single Expand.
    TreeNode* first = node == kRootNode ? nullptr : Node(node);
    // The starting node's flag is flipped back so that Expand's toggle lands it on the wanted
    // value, giving one rebuild with Expand's focus rules. The root instead gets a plain rebuild
    // and returns 1.
    if (first)
        first->expanded = !first->expanded;
    return first ? Expand(node, 2) : (RebuildTree(), ScrollTo(1, topRow_), 1);
}

// Expands every ancestor below the root, rebuilds, then scrolls the node's row into view.
void ReportGridCore::EnsureNodeVisible(ReportNode node, bool whole) {
    const TreeNode* n = node == kRootNode ? nullptr : Node(node);
    if (!TreeMode() || !n)
        return;
    for (ReportNode up = n->parent; up && up != kRootNode; up = nodes_[up].parent) nodes_[up].expanded = true;
    RebuildTree();
    EnsureVisible(n->row, whole);
}

// Code 0 gives the top-level ancestor (the node itself when top-level), 1 the next sibling, 2 the
// previous sibling, 3 the parent (0 for the root), 4 the first child, and 5 the focused node. Any
// code needs an existing `node`; an unknown code gives 0.
ReportNode ReportGridCore::GetNextNode(ReportNode node, int code) const {
    const TreeNode* n = Node(node);
    if (!n)
        return 0;
    switch (code) {
        case 0: {
            if (node == kRootNode)
                return 0;
            ReportNode top = node;
            while (Node(top)->parent && Node(top)->parent != kRootNode) top = Node(top)->parent;
            return top;
        }
        case 1:
            return n->nextSibling;
        // The previous sibling is found by scanning the parent's list from its first child.
        case 2: {
            const TreeNode* parent = Node(n->parent);
            if (!parent || parent->firstChild == node)
                return 0;
            for (ReportNode s = parent->firstChild; s; s = Node(s)->nextSibling)
                if (Node(s)->nextSibling == node)
                    return s;
            return 0;
        }
        case 3:
            return n->parent == kRootNode ? 0 : n->parent;
        case 4:
            return n->firstChild;
        case 5:
            return focusRow_ >= 0 && focusRow_ < itemCount_ ? NodeOfRow(DataIndex(focusRow_)) : 0;
        default:
            return 0;
    }
}

// Without `recursive`, counts direct children; with it, every descendant, found with a stack. A
// missing node gives 0.
int ReportGridCore::CountChildren(ReportNode node, bool recursive) const {
    const TreeNode* n = Node(node);
    if (!n)
        return 0;
    int count = 0;
    std::vector<ReportNode> todo{node};
    while (!todo.empty()) {
        const TreeNode* parent = Node(todo.back());
        todo.pop_back();
        for (ReportNode child = parent->firstChild; child; child = Node(child)->nextSibling) {
            ++count;
            if (recursive)
                todo.push_back(child);
        }
    }
    return count;
}

// ---------------------------------------------------------------- sorting siblings

void ReportGridCore::SortTreeChildren(int column, ReportNode node, bool ascending, bool recursive) {
    // Does nothing outside tree mode, for a missing node, or for a column out of range.
    if (!TreeMode() || !Node(node) || column < 0 || column >= SubItemCount())
        return;
    std::vector<ReportNode> todo{node};
    while (!todo.empty()) {
        const ReportNode id = todo.back();
        todo.pop_back();
        // Each child goes before the first one it strictly precedes: equal keys keep their order.
        std::vector<ReportNode> sorted;
        // Insertion sort of each sibling list. For example, ascending keys B, A, B2 give [B], then
        // [A,B], then [A,B,B2]: B2 precedes neither, so it goes last.
        for (ReportNode child = nodes_[id].firstChild; child; child = nodes_[child].nextSibling) {
            auto at = sorted.begin();
            for (; at != sorted.end(); ++at) {
                const int order = CompareItems(nodes_[child].row, column, nodes_[*at].row, column, false);
                if (ascending ? order < 0 : order > 0)
                    break;
            }
            sorted.insert(at, child);
            if (recursive && nodes_[child].firstChild)
                todo.push_back(child);
        }
        // The parent and sibling links are rewritten from the sorted list; an empty list leaves
        // firstChild 0.
        nodes_[id].firstChild = sorted.empty() ? 0 : sorted.front();
        for (size_t i = 0; i < sorted.size(); ++i)
            nodes_[sorted[i]].nextSibling = i + 1 < sorted.size() ? sorted[i + 1] : 0;
    }
}

// ---------------------------------------------------------------- deleting nodes

void ReportGridCore::DeleteSubtree(ReportNode node) {
    // Does nothing for the root or a missing node. viewOrder_ still holds old indices afterwards,
    // so callers rebuild or clear it.
    TreeNode* top = Node(node);
    if (!top || node == kRootNode)
        return;
    // Unlink it from its parent first, so the walk below never leaves the subtree.
    TreeNode& parent = nodes_[top->parent];
    if (parent.firstChild == node) {
        parent.firstChild = top->nextSibling;
    } else {
        for (ReportNode s = parent.firstChild; s; s = nodes_[s].nextSibling)
            if (nodes_[s].nextSibling == node) {
                nodes_[s].nextSibling = top->nextSibling;
                break;
            }
    }
    // Collects the subtree in pre-order, so `node` itself is first and is reported last.
    std::vector<ReportNode> doomed;
    std::vector<ReportNode> todo{node};
    while (!todo.empty()) {
        const ReportNode id = todo.back();
        todo.pop_back();
        doomed.push_back(id);
        for (ReportNode child = nodes_[id].firstChild; child; child = nodes_[child].nextSibling)
            todo.push_back(child);
    }
    // Bottom up: the owner hears of each row, then the rows go in one pass.
    std::vector<uint8_t> gone(rows_.size(), 0);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        const int row = nodes_[*it].row;
        // Each row is marked and reported only once, even if two nodes name the same row.
        if (row >= 0 && row < StoredCount() && !gone[row]) {
            gone[row] = 1;
            NotifyDeleted(row, rows_[row].lParam);
        }
        nodes_.erase(*it);
    }
    // Old data index to new, or -1 for deleted rows. For example, deleting rows 1 and 3 of 5 gives
    // {0,-1,1,-1,2}.
    std::vector<int> remap(gone.size(), -1);
    int kept = 0;
    for (size_t i = 0; i < gone.size(); ++i)
        if (!gone[i])
            remap[i] = kept++;
    std::vector<GridRow> rows;
    std::vector<uint8_t> selected;
    rows.reserve(kept);
    for (size_t i = 0; i < gone.size() && i < rows_.size(); ++i) {
        if (gone[i])
            continue;
        rows.push_back(std::move(rows_[i]));
        selected.push_back(i < selected_.size() ? selected_[i] : 0);
    }
    rows_ = std::move(rows);
    selected_ = std::move(selected);
    // Surviving nodes and the selection are renumbered; selection entries of deleted rows become
    // -1 and are dropped.
    for (auto& [id, n] : nodes_)
        if (n.row >= 0 && n.row < static_cast<int>(remap.size()))
            n.row = remap[n.row];
    for (int& index : selection_) index = index < static_cast<int>(remap.size()) ? remap[index] : -1;
    std::erase(selection_, -1);
    MarkPositionsStale();
}

// Returns 0 outside tree mode, for the root or for a missing node. The focus is kept as a node and
// its bit cleared, with focusRow_ at -1 while rows change.
int ReportGridCore::DeleteNode(ReportNode node) {
    const TreeNode* n = node == kRootNode ? nullptr : Node(node);
    if (!TreeMode() || !n)
        return 0;
    ReportNode focus = 0;
    if (focusRow_ >= 0 && focusRow_ < itemCount_) {
        focus = NodeOfRow(DataIndex(focusRow_));
        rows_[DataIndex(focusRow_)].state &= ~GIS_FOCUSED;
    }
    focusRow_ = -1;
    // Read before DeleteSubtree erases the node that `n` points into.
    const ReportNode next = n->nextSibling;
    const ReportNode parent = n->parent;
    // A focus inside the deleted subtree goes where a focus on the node itself would.
    if (focus == node || IsBelow(focus, node))
        focus = next ? next : (parent == kRootNode ? 0 : parent);
    DeleteSubtree(node);
    RebuildTree();
    PlaceFocusOnNode(focus);
    ScrollTo(1, topRow_);
    if (view_)
        view_->InvalidateAll();
    return 1;
}

// ---------------------------------------------------------------- keys

void ReportGridCore::TreeKey(bool right, int modifiers) {
    // Right expands a collapsed node with children; otherwise it moves to the first child. Left
    // collapses an expanded node; otherwise it moves to the parent, or to the entry row from a
    // top-level node when the grid has one.
    if (focusRow_ < 0 || focusRow_ >= itemCount_)
        return;
    const ReportNode node = NodeOfRow(DataIndex(focusRow_));
    const TreeNode* n = Node(node);
    if (!n)
        return;
    ReportNode target = 0;
    if (right) {
        if (n->firstChild && !n->expanded) {
            Expand(node, 1);
            // The owner hears of the change after it is done, with the data row and 1 for expanded
            // or 0 for collapsed.
            NotifyParent(RGN_EXPANDED, n->row, 0, 1);
            return;
        }
        target = n->firstChild;
    } else {
        if (n->firstChild && n->expanded) {
            Expand(node, 0);
            NotifyParent(RGN_EXPANDED, n->row, 0, 0);
            return;
        }
        if (n->parent == kRootNode && HasEntryRow()) {
            FocusEntryRow();
            return;
        }
        target = n->parent == kRootNode ? 0 : n->parent;
    }
    // Only a target whose row is shown moves the focus; with no target or a hidden one, nothing
    // happens.
    const int position = PositionOf(NodeRow(target));
    if (position >= 0) {
        MoveFocusTo(position, modifiers);
        EnsureVisible(NodeRow(target), true);
    }
}
