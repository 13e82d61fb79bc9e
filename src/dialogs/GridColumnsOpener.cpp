#include "dialogs/GridColumnsOpener.h"

namespace {

// Set and used on the windows' thread only.
GridColumnsOpener& Opener() {
    static GridColumnsOpener opener;
    return opener;
}

}  // namespace

void SetGridColumnsOpener(GridColumnsOpener opener) {
    Opener() = std::move(opener);
}

bool HasGridColumnsOpener() {
    return static_cast<bool>(Opener());
}

bool OpenGridColumns(QWidget* parent) {
    // A copy: the opener may be replaced while its dialog runs.
    const GridColumnsOpener opener = Opener();
    if (!opener)
        return false;
    opener(parent);
    return true;
}
