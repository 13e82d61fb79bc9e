#include "controls/ProgramIcons.h"

#include <QFile>

// The icons are compiled into this static library: nothing would pull them
// into the program unless they are registered from code that runs.
static void RegisterProgramIcons() {
    Q_INIT_RESOURCE(program_icons);
}

QIcon ProgramIcon(const QString& name) {
    static const bool registered = (RegisterProgramIcons(), true);
    (void)registered;
    if (name.isEmpty())
        return {};
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    const QString own = ":/icons/" + name + ".svg";
    return QFile::exists(own) ? QIcon(own) : QIcon::fromTheme(name);
}
