#pragma once

#include <QString>

class QSettings;

// The per-user text store: application "Tarnivo", section "Setting", one text
// per key; a key never stored reads as the empty text.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual QString Read(const QString& key) const = 0;
    virtual bool Contains(const QString& key) const = 0;
    virtual void Write(const QString& key, const QString& value) = 0;
    virtual void Flush() {}
};

// ~/.config/Tarnivo/Tarnivo.conf in INI form, group [Setting]. A damaged file
// reads as whatever QSettings can make of it; nothing here throws.
class IniSettingsStore : public SettingsStore
{
public:
    IniSettingsStore();
    explicit IniSettingsStore(const QString& filePath);
    ~IniSettingsStore() override;
    QString Read(const QString& key) const override;
    bool Contains(const QString& key) const override;
    void Write(const QString& key, const QString& value) override;
    void Flush() override;
    QString FilePath() const;

    static QString DefaultFilePath();

private:
    QSettings* settings_;
};
