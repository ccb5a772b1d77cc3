#include "tools/framework/qt/forms/QtFileIcons.h"

#include <QMimeDatabase>
#include <QStyle>

namespace Quorvex {

QIcon IconForName(const QString& name, bool folder, const QStyle* style)
{
    if (folder)
        return style->standardIcon(QStyle::SP_DirIcon);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(),
                            QIcon::fromTheme(type.genericIconName(), style->standardIcon(QStyle::SP_FileIcon)));
}

QString TypeNameFor(const QString& name, bool folder)
{
    const QMimeDatabase types;
    if (folder)
        return types.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    return types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
}

} // namespace Quorvex
