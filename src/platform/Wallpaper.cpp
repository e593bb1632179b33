/*
 * Sets the wallpaper by the means the running desktop offers. RunningDesktop feeds environment
 * values to DesktopOf, and SetDesktopWallpaper switches on the resulting Desktop. It takes one of
 * three command routes (gsettings, xfconf-query, dbus-send) or, for a bare X server, loads the
 * picture and has the root window drawn without any command. The command routes write the layout
 * first, then clear the picture and set it, so the order of their steps matters. An error text is
 * stored only on failure and only when the caller passed a pointer.
 */
#include "platform/Wallpaper.h"

#include "platform/CommandRunner.h"
#include "platform/WallpaperX11.h"

#include <QImage>
#include <QUrl>

namespace {

QString Uri(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// A program that could not be started counts as failed, just like one that returned an error.
bool Ran(const CommandRunner::Result& r)
{
    return r.started && r.exitCode == 0;
}

QString Failed(const QString& program)
{
    return QStringLiteral("%1 で壁紙を設定できません。").arg(program);
}

// One key of a gsettings schema.
bool GSet(CommandRunner& runner, const QString& schema, const QString& key, const QString& value)
{
    return Ran(runner.Run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}));
}

bool SetThroughGSettings(CommandRunner& runner, const QString& schema, const QStringList& pictureKeys,
                         const QStringList& optionalKeys, const QString& value, bool tiled, QString* error)
{
    // The picture-options value "wallpaper" repeats the picture, "centered" shows it once in the
    // middle.
    const QString options = tiled ? QStringLiteral("wallpaper") : QStringLiteral("centered");
    bool ok = GSet(runner, schema, QStringLiteral("picture-options"), options);
    for (const QString& key : pictureKeys) {
        GSet(runner, schema, key, QString());
        // The call stands before && so that a key is still written after an earlier one failed,
        // while ok keeps the failure. The result of the clearing call is not counted.
        ok = GSet(runner, schema, key, value) && ok;
    }
    // Keys that older versions of the schema lack.
    for (const QString& key : optionalKeys) {
        GSet(runner, schema, key, QString());
        // The result is dropped, so a missing key does not turn a successful change into an error.
        GSet(runner, schema, key, value);
    }
    if (!ok && error)
        *error = Failed(QStringLiteral("gsettings"));
    return ok;
}

bool SetThroughXfconf(CommandRunner& runner, const QString& path, bool tiled, QString* error)
{
    const QString program = QStringLiteral("xfconf-query");
    const QString channel = QStringLiteral("xfce4-desktop");
    const CommandRunner::Result listed =
        runner.Run(program, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    // Only a program that did not start ends the attempt here. A listing that fails without output
    // goes on to the default base below.
    if (!listed.started) {
        if (error)
            *error = Failed(program);
        return false;
    }
    // Every monitor and workspace has its own picture.
    QStringList bases;
    for (const QByteArray& line : listed.output.split('\n')) {
        // A line such as /backdrop/screen0/monitorDP-1/workspace0/last-image is cut to
        // /backdrop/screen0/monitorDP-1/workspace0, from which both property names are built. The
        // empty piece after the last line break fails the prefix test.
        const QString p = QString::fromUtf8(line).trimmed();
        if (p.startsWith(QLatin1String("/backdrop/")) && p.endsWith(QLatin1String("/last-image")))
            bases.append(p.chopped(int(qstrlen("/last-image"))));
    }
    // With no picture listed, this one base is written; -n creates a missing property, with the
    // type given by -t.
    if (bases.isEmpty())
        bases.append(QStringLiteral("/backdrop/screen0/monitor0/workspace0"));
    bool ok = true;
    for (const QString& base : bases) {
        // image-style: 1 centred, 2 tiled.
        ok = Ran(runner.Run(program, {QStringLiteral("-c"), channel, QStringLiteral("-p"),
                                      base + QStringLiteral("/image-style"), QStringLiteral("-n"),
                                      QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                                      tiled ? QStringLiteral("2") : QStringLiteral("1")})) &&
             ok;
        const QString image = base + QStringLiteral("/last-image");
        // Only the write after this one counts towards ok. A base that fails makes the whole
        // result false, but the remaining bases are still written.
        runner.Run(program,
                   {QStringLiteral("-c"), channel, QStringLiteral("-p"), image, QStringLiteral("-n"),
                    QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), QString()});
        ok = Ran(runner.Run(program,
                            {QStringLiteral("-c"), channel, QStringLiteral("-p"), image, QStringLiteral("-n"),
                             QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), path})) &&
             ok;
    }
    if (!ok && error)
        *error = Failed(program);
    return ok;
}

// Has the Plasma shell run a script that goes over the desktops it reports. In the chained arg
// calls the number fills %1 first and the URI goes in last, so percent signs inside the URI, as in
// %20, are not taken for place markers.
bool SetThroughPlasma(CommandRunner& runner, const QString& path, bool tiled, QString* error)
{
    // FillMode of the image wallpaper: 3 tiled, 6 centred. A fully encoded
    // URI holds neither quotes nor backslashes, so it goes into the script as is.
    const QString script =
        QStringLiteral("var all = desktops();\n"
                       "for (var i = 0; i < all.length; i++) {\n"
                       "    var d = all[i];\n"
                       "    d.wallpaperPlugin = \"org.kde.image\";\n"
                       "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                       "    d.writeConfig(\"FillMode\", %1);\n"
                       "    d.writeConfig(\"Image\", \"\");\n"
                       "    d.writeConfig(\"Image\", \"%2\");\n"
                       "}\n")
            .arg(tiled ? 3 : 6)
            .arg(Uri(path));
    // dbus-send wants typed arguments, hence the "string:" prefix. The script travels as one
    // argument, line breaks included.
    const bool ok = Ran(runner.Run(QStringLiteral("dbus-send"),
                                   {QStringLiteral("--session"), QStringLiteral("--dest=org.kde.plasmashell"),
                                    QStringLiteral("--type=method_call"), QStringLiteral("/PlasmaShell"),
                                    QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
                                    QStringLiteral("string:") + script}));
    if (!ok && error)
        *error = Failed(QStringLiteral("dbus-send"));
    return ok;
}

} // namespace

Desktop DesktopOf(const QString& xdgCurrentDesktop, bool haveXDisplay, bool haveWayland)
{
    // Unknown names are passed over: "ubuntu:GNOME" gives Gnome at its first part, "Budgie:GNOME"
    // gives Budgie, and "foo:KDE" reaches Plasma at its second. Lower-casing makes the match
    // independent of case.
    for (const QString& part : xdgCurrentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().toLower();
        if (name == QLatin1String("budgie"))
            return Desktop::Budgie;
        if (name == QLatin1String("gnome") || name == QLatin1String("gnome-classic") ||
            name == QLatin1String("gnome-flashback") || name == QLatin1String("unity") ||
            name == QLatin1String("ubuntu") || name == QLatin1String("pop"))
            return Desktop::Gnome;
        if (name == QLatin1String("x-cinnamon") || name == QLatin1String("cinnamon"))
            return Desktop::Cinnamon;
        if (name == QLatin1String("mate"))
            return Desktop::Mate;
        if (name == QLatin1String("xfce"))
            return Desktop::Xfce;
        if (name == QLatin1String("kde"))
            return Desktop::Plasma;
    }
    if (haveXDisplay)
        return Desktop::BareX;
    Q_UNUSED(haveWayland);
    return Desktop::None;
}

Desktop RunningDesktop()
{
    // An unset display variable and an empty one both count as missing.
    return DesktopOf(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), !qEnvironmentVariableIsEmpty("DISPLAY"),
                     !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

bool SetDesktopWallpaper(Desktop desktop, const QString& path, bool tiled, CommandRunner& runner,
                         QString* error)
{
    switch (desktop) {
    // Budgie uses GNOME's background schema. The dark-style key gets the same URI, so the picture
    // stays the same when the style changes.
    case Desktop::Gnome:
    case Desktop::Budgie:
        return SetThroughGSettings(runner, QStringLiteral("org.gnome.desktop.background"),
                                   {QStringLiteral("picture-uri")}, {QStringLiteral("picture-uri-dark")},
                                   Uri(path), tiled, error);
    case Desktop::Cinnamon:
        return SetThroughGSettings(runner, QStringLiteral("org.cinnamon.desktop.background"),
                                   {QStringLiteral("picture-uri")}, {}, Uri(path), tiled, error);
    case Desktop::Mate:
        // MATE takes a plain path.
        return SetThroughGSettings(runner, QStringLiteral("org.mate.background"),
                                   {QStringLiteral("picture-filename")}, {}, path, tiled, error);
    case Desktop::Xfce:
        return SetThroughXfconf(runner, path, tiled, error);
    case Desktop::Plasma:
        return SetThroughPlasma(runner, path, tiled, error);
    case Desktop::BareX: {
        // This route decodes the file itself. The others only pass its name on, so an unreadable
        // picture is not noticed there.
        const QImage picture(path);
        if (picture.isNull()) {
            if (error)
                *error = QStringLiteral("'%1' を読めません。").arg(path);
            return false;
        }
        return SetRootBackground(picture, tiled, error);
    }
    case Desktop::None:
        break;
    }
    // Only None gets here; the other cases return above.
    if (error)
        *error = QStringLiteral("壁紙を設定できるデスクトップではありません。");
    return false;
}
