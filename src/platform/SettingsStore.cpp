/*
 * Keeps texts in an INI file through one QSettings object that the constructor creates and the
 * destructor deletes. Reading, writing and lookup put the same group prefix before the key, so
 * callers pass the bare key. A written value is seen by the next read at once, but may reach the
 * disk only with Flush() or when QSettings syncs by itself.
 */
#include "platform/SettingsStore.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kGroup = QStringLiteral("Setting/");
}

IniSettingsStore::IniSettingsStore() : IniSettingsStore(DefaultFilePath()) {}

IniSettingsStore::IniSettingsStore(const QString& filePath)
    : settings_(new QSettings(filePath, QSettings::IniFormat))
{
}

IniSettingsStore::~IniSettingsStore()
{
    delete settings_;
}

QString IniSettingsStore::DefaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tarnivo/Tarnivo.conf");
}

QString IniSettingsStore::Read(const QString& key) const
{
    const QVariant v = settings_->value(kGroup + key);
    // QSettings turns "a, b" into a list; the store holds texts only.
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

bool IniSettingsStore::Contains(const QString& key) const
{
    return settings_->contains(kGroup + key);
}

void IniSettingsStore::Write(const QString& key, const QString& value)
{
    // QSettings quotes a text that holds a comma, so Read() gets it back as one text and not as a
    // list.
    settings_->setValue(kGroup + key, value);
}

void IniSettingsStore::Flush()
{
    settings_->sync();
}

QString IniSettingsStore::FilePath() const
{
    return settings_->fileName();
}
