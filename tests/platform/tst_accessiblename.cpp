/*
 * Checks that Named stores a control's key and optional spoken name where Qt's accessibility
 * interface reports them. The data rows carry a function that makes the control, so each run
 * builds its own widget and destroys it at the end.
 */
#include "platform/AccessibleName.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

using Make = std::function<QWidget*()>;
// Lets the function type travel through QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Make)

class TestAccessibleName : public QObject
{
    Q_OBJECT

private slots:
    // What the bus reports for a named control: its key as the description,
    // and as its name either the one given or the one Qt takes from its text.
    void busSeesTheName()
    {
        QFETCH(Make, make);
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        QFETCH(QString, heard);
        std::unique_ptr<QWidget> w(make());
        // A null spoken text selects the call with two arguments, which must leave accessibleName
        // empty so that Qt falls back on the control's own text. The widget passed in comes back,
        // so a call can wrap the creation of a control.
        QWidget* back = spoken.isNull() ? Named(w.get(), name) : Named(w.get(), name, spoken);
        QCOMPARE(back, w.get());
        QCOMPARE(w->objectName(), name);
        QCOMPARE(w->accessibleDescription(), name);
        QCOMPARE(w->accessibleName(), spoken.isNull() ? QString() : spoken);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w.get());
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Description), name);
        QCOMPARE(face->text(QAccessible::Name), heard);
    }

    void busSeesTheName_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("heard");
        const auto button = [] { return new QPushButton(QStringLiteral("閉じる")); };
        const auto blank = [] { return new QPushButton; };
        const auto label = [] { return new QLabel(QStringLiteral("時間間隔")); };
        const auto check = [] { return new QCheckBox(QStringLiteral("画像サイズ")); };
        const auto field = [] { return new QLineEdit; };
        QTest::newRow("button keeps its caption") << Make(button) << "Command2" << QString() << "閉じる";
        QTest::newRow("button told what to say") << Make(button) << "Command2"
                                                 << "Close"
                                                 << "Close";
        QTest::newRow("icon button") << Make(blank) << "SSCommand5(1)"
                                     << "前"
                                     << "前";
        QTest::newRow("label") << Make(label) << "Label1" << QString() << "時間間隔";
        QTest::newRow("check box") << Make(check) << "SSCheck1(3)" << QString() << "画像サイズ";
        // A line edit has no caption to fall back on, so without a spoken name nothing is heard;
        // null and empty strings compare equal here.
        QTest::newRow("field") << Make(field) << "Text7" << QString() << QString();
    }
};

QTEST_MAIN(TestAccessibleName)
#include "tst_accessiblename.moc"
