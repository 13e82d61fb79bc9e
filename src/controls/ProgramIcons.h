#pragma once
// Icons by their freedesktop names: the desktop theme's when it has one, else
// the program's own drawing (resources/icons), so buttons without captions
// show something under any desktop, or none.
#include <QIcon>
#include <QString>

QIcon ProgramIcon(const QString& name);
