#include "PdfReadBack.h"
#include "TestEnv.h"
#include "platform/Prompter.h"
#include "print/PrinterAccess.h"
#include "print/PrtForm.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

// A real print through CUPS: the cups-pdf queue made the default print queue
// of a scheduler of the test's own by setup_cups_pdf.sh (its own socket,
// named to the program through CUPS_SERVER, its own spool and configuration),
// the page it writes read back with poppler's tools. The machine's scheduler,
// its queues and its default printer stay as they were.
class TestCupsPrint : public QObject
{
    Q_OBJECT

    ScriptedPrompter prompter;
    QString outFolder;
    QString ownServer;
    qint64 ownScheduler = 0;
    QString machineBefore;

    // The machine's own queues and default printer, as its scheduler tells
    // them (never the test's scheduler).
    static QString MachinePrinters()
    {
        QProcess lpstat;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("CUPS_SERVER"));
        lpstat.setProcessEnvironment(env);
        lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-d"), QStringLiteral("-v")});
        if (!lpstat.waitForFinished(20000))
            return QStringLiteral("lpstat did not answer");
        return QString::fromUtf8(lpstat.readAllStandardOutput() + lpstat.readAllStandardError());
    }

    // The PDF cups-pdf wrote for the job named title (it keeps the title at
    // the front of the file name, other characters made '_').
    void WaitForPdf(const QString& title, QString* found)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!(*found = FindPdf(title)).isEmpty() && FileComplete(*found), 90000);
    }
    QString FindPdf(const QString& title) const
    {
        QDirIterator it(outFolder, {title + QStringLiteral("*.pdf")}, QDir::Files);
        return it.hasNext() ? it.next() : QString();
    }
    static bool FileComplete(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() < 16)
            return false;
        f.seek(f.size() - 16);
        return f.read(16).contains("%%EOF");
    }

    // The script in the source tree this build was configured from.
    static QString SetupScript()
    {
        for (QDir dir(QCoreApplication::applicationDirPath()); !dir.isRoot(); dir.cdUp()) {
            QFile cache(dir.filePath(QStringLiteral("CMakeCache.txt")));
            if (!cache.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : cache.readAll().split('\n')) {
                if (line.startsWith("CMAKE_HOME_DIRECTORY:INTERNAL=")) {
                    const QString source = QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
                    const QString script = source + QStringLiteral("/tests/print/setup_cups_pdf.sh");
                    return QFile::exists(script) ? script : QString();
                }
            }
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        if (const QString tool = PdfReadBack::MissingTool(); !tool.isEmpty())
            QSKIP(qPrintable(tool + " is not installed (package poppler-utils)"));
        const QString script = SetupScript();
        QVERIFY2(!script.isEmpty(), "setup_cups_pdf.sh not found beside the sources");
        machineBefore = MachinePrinters();
        QProcess setup;
        setup.start(QStringLiteral("bash"), {script, QString::number(QCoreApplication::applicationPid())});
        QVERIFY(setup.waitForFinished(60000));
        const QString err = QString::fromUtf8(setup.readAllStandardError()).trimmed();
        if (setup.exitCode() == 77)
            QSKIP(qPrintable(QStringLiteral("no CUPS scheduler of the test's own here: ") + err));
        QVERIFY2(setup.exitCode() == 0, qPrintable(err));
        const QStringList lines =
            QString::fromUtf8(setup.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("CUPS_SERVER=")))
                ownServer = line.section(QLatin1Char('='), 1);
            else if (line.startsWith(QStringLiteral("CUPSD_PID=")))
                ownScheduler = line.section(QLatin1Char('='), 1).toLongLong();
        }
        outFolder = lines.last();
        QVERIFY(!outFolder.isEmpty());
        QVERIFY2(ownServer.startsWith(QLatin1Char('/')) && QFileInfo(ownServer).exists(),
                 qPrintable(ownServer));
        QVERIFY(ownScheduler > 0);
        // Every print of this process goes to the test's own scheduler (the
        // CUPS library reads it at its first use, after this).
        qputenv("CUPS_SERVER", ownServer.toLocal8Bit());
        QCOMPARE(QPrinterInfo::defaultPrinterName(), QStringLiteral("PDF"));
    }

    void cleanupTestCase()
    {
        if (ownScheduler > 0)
            QProcess::execute(QStringLiteral("kill"), {QString::number(ownScheduler)});
        // The machine's printers are as they were before the test.
        if (!machineBefore.isNull())
            QCOMPARE(MachinePrinters(), machineBefore);
    }
    void init()
    {
        prompter.shown.clear();
        SetPrompter(&prompter);
    }
    void cleanup() { SetPrompter(nullptr); }

    void printsOnTheDefaultQueue_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("portrait") << false;
        QTest::newRow("landscape") << true;
    }

    // "印刷実行" of a 400 x 300 picture at 10 mm / 20 mm: the page holds the
    // picture at its screen size (105.8 x 79 mm) at those margins from the
    // printable area's corner.
    void printsOnTheDefaultQueue()
    {
        QFETCH(bool, landscape);
        TestEnv env;
        const QString title = QStringLiteral("tarnivo%1").arg(QRandomGenerator::global()->generate());
        const QString path = env.Work() + "/" + title + ".bmp";
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(20, 40, 160));
        QVERIFY(picture.save(path, "BMP"));

        QPrinter printer(QPrinter::HighResolution); // the default queue
        QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
        QCOMPARE(printer.printerName(), QStringLiteral("PDF"));
        if (landscape)
            printer.setPageOrientation(QPageLayout::Landscape);
        PrtForm form(printer, 15, 15);
        QString error;
        QVERIFY(form.LoadPicture(path, &error));
        form.Open();
        form.Text1()->setText("10");
        form.Text2()->setText("20");
        QCOMPARE(form.Label10()->text(), landscape ? QStringLiteral("横") : QStringLiteral("縦"));
        const PrinterPage page = ReadPrinterPage(printer);
        const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
        qInfo("printer page %s: paper %s x %s mm, printable %s x %s mm, margins %s %s %s %s mm",
              landscape ? "landscape" : "portrait", qPrintable(form.Text3()->text()),
              qPrintable(form.Text4()->text()), qPrintable(form.Text5()->text()),
              qPrintable(form.Text6()->text()), qPrintable(QString::number(margins.left())),
              qPrintable(QString::number(margins.top())), qPrintable(QString::number(margins.right())),
              qPrintable(QString::number(margins.bottom())));
        QVERIFY(page.drawableWidthMm > 0);

        QVERIFY(form.PrintPage());
        QVERIFY(prompter.shown.isEmpty());
        QString pdf;
        WaitForPdf(title, &pdf);
        if (QTest::currentTestFailed())
            return;
        const auto read = PdfReadBack::ReadPage(pdf);
        QVERIFY(read);
        qInfo("cups-pdf page: %s, rotation %d, shown %.1f x %.1f mm; ink at %.1f, %.1f size %.1f x %.1f mm",
              qPrintable(read->pageSize), read->rotation, read->sizeMm.width(), read->sizeMm.height(),
              read->inkMm.x(), read->inkMm.y(), read->inkMm.width(), read->inkMm.height());
        const QList<PdfReadBack::Image> images = PdfReadBack::ListImages(pdf);
        QCOMPARE(images.size(), 1);
        qInfo("image %d x %d at %.1f x %.1f ppi: %.1f x %.1f mm", images[0].width, images[0].height,
              images[0].xPpi, images[0].yPpi, images[0].SizeMm().width(), images[0].SizeMm().height());
        QVERIFY(qAbs(images[0].SizeMm().width() - 105.8) < 1);
        QVERIFY(qAbs(images[0].SizeMm().height() - 79.4) < 1);

        // Portrait: the page is the paper as the printer's layout has it, the
        // picture at the margins from the printable corner. Landscape: CUPS
        // hands cups-pdf a portrait sheet with the landscape page turned a
        // quarter anticlockwise onto it (its top edge along the sheet's left
        // edge), so the picture lies on its side near the sheet's bottom left.
        const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        const QSizeF sheet = landscape ? paper.transposed() : paper;
        QVERIFY2(qAbs(read->sizeMm.width() - sheet.width()) < 1 &&
                     qAbs(read->sizeMm.height() - sheet.height()) < 1,
                 qPrintable(
                     QStringLiteral("page %1 x %2 mm").arg(read->sizeMm.width()).arg(read->sizeMm.height())));
        QCOMPARE(read->rotation, 0);
        const QRectF onPage(margins.left() + 10, margins.top() + 20, 105.8, 79);
        const QRectF expected =
            landscape ? QRectF(onPage.y(), paper.width() - onPage.right(), 79, 105.8) : onPage;
        const QRectF ink = read->inkMm;
        QVERIFY2(qAbs(ink.x() - expected.x()) < 1 && qAbs(ink.y() - expected.y()) < 1 &&
                     qAbs(ink.width() - expected.width()) < 1 && qAbs(ink.height() - expected.height()) < 1,
                 qPrintable(QStringLiteral("ink at %1, %2 size %3 x %4 mm, expected at %5, %6")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(expected.x())
                                .arg(expected.y())));
        QFile::remove(pdf);
    }
};

QTEST_MAIN(TestCupsPrint)
#include "tst_cupsprint.moc"
