#include "tools/framework/qt/forms/QtFileIcons.h"

#include <QHash>
#include <QMimeDatabase>
#include <QPair>
#include <QStyle>

namespace Quorvex {

QIcon IconForName(const QString& name, bool folder, const QStyle* style)
{
    // A style or theme icon is read from its image files on every call: one
    // per kind of entry serves a list of thousands.
    static QHash<QPair<const QStyle*, QString>, QIcon> known;
    const QMimeType type = folder ? QMimeType() : QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QPair<const QStyle*, QString> key(style, folder ? QStringLiteral("/") : type.name());
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    QIcon icon = folder ? style->standardIcon(QStyle::SP_DirIcon)
                        : QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                                             style->standardIcon(QStyle::SP_FileIcon)));
    known.insert(key, icon);
    return icon;
}

QString TypeNameFor(const QString& name, bool folder)
{
    const QMimeDatabase types;
    if (folder)
        return types.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    return types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
}

} // namespace Quorvex
