#pragma once
// The grid's column chooser lives with the main window; the Advanced options
// page reaches it through this opener, which the main window sets.
#include <functional>

class QWidget;

using GridColumnsOpener = std::function<void(QWidget* parent)>;

// Sets (or, with an empty function, clears) the opener.
void SetGridColumnsOpener(GridColumnsOpener opener);
bool HasGridColumnsOpener();
// Opens the column chooser over parent; false when no opener is set.
bool OpenGridColumns(QWidget* parent);
