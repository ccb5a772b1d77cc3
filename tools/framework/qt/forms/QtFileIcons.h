// The desktop's icons and type names for names that need not exist, as
// the browser lists of disc and image content show them.
#pragma once

#include <QIcon>
#include <QString>

class QStyle;

namespace Quorvex {

// By the name's extension (or a folder's icon), never looking at the disc.
QIcon IconForName(const QString& name, bool folder, const QStyle* style);

// The desktop's name of the type, such as "plain text document"; for a
// folder the name of the folder type.
QString TypeNameFor(const QString& name, bool folder);

} // namespace Quorvex
