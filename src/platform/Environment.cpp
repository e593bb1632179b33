#include "platform/Environment.h"

#include "platform/Icons.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>

QString AppFolderPath()
{
    QString p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (p.isEmpty())
        return {};
    p += QStringLiteral("/Tarnivo/");
    if (!QDir().mkpath(p))
        return {};
    return p;
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    delete lock_;
}

bool SingleInstance::TryAcquire()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // Deleting a QLockFile releases it, so a second call gives up a lock held from the first
    // before trying again.
    delete lock_;
    lock_ = new QLockFile(dir + QStringLiteral("/Tarnivo.lock"));
    // A lock whose process is gone is removed by tryLock itself.
    lock_->setStaleLockTime(0);
    // Zero means no waiting: a held lock gives false at once.
    return lock_->tryLock(0);
}

ScreenMetrics Screen()
{
    ScreenMetrics m;
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return m;
    // A DPI of zero or less keeps the default of 15. At 120 dpi this gives 12, and 1920 pixels are
    // then 23040 twips wide.
    if (s->logicalDotsPerInchX() > 0)
        m.twipsPerPixelX = 1440.0 / s->logicalDotsPerInchX();
    if (s->logicalDotsPerInchY() > 0)
        m.twipsPerPixelY = 1440.0 / s->logicalDotsPerInchY();
    m.widthTwips = s->geometry().width() * m.twipsPerPixelX;
    m.heightTwips = s->geometry().height() * m.twipsPerPixelY;
    return m;
}

void SetUpFontsAndIcons()
{
    const QStringList gothic = {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), gothic);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    SetUpIconTheme();
}
