/*
 * Checks wildcard matching of file names, the ordering of names and the reading of numbers. A
 * table of names, patterns and verdicts is asked twice, once of the characters and once of the
 * UTF-8 bytes, so a row pins both answers. A sweep over generated names then has no expected
 * verdicts of its own: it only demands that the two ways agree. The smaller tests at the end cover
 * comparison by string and by prepared key, parsing and rounding. The one state they share is the
 * default locale, set before the first of them.
 */
#include "platform/NamePattern.h"
#include "platform/NumberText.h"
#include "platform/TextCompare.h"

#include <QtTest>

class TestNamePattern : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so code that asks for the default QLocale gets the same answer
    // on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Fills the rows that patterns() fetches. The column names and types must match its QFETCH
    // lines, or the fetch stops the test.
    void patterns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        // The literals become QString as UTF-8, so the rows with non-ASCII text need this source
        // saved as UTF-8.
        QTest::newRow("star") << "photo.jpg"
                              << "*.jpg" << true;
        QTest::newRow("star middle") << "photo.jpg"
                                     << "*ot*" << true;
        QTest::newRow("case blind") << "PHOTO.JPG"
                                    << "*photo*" << true;
        QTest::newRow("case blind non ascii") << "ÄRGER.jpg"
                                              << "*ärger*" << true;
        QTest::newRow("question") << "a1.bmp"
                                  << "a?.bmp" << true;
        // '?' takes exactly one character. Here it could only take the '.', which leaves "bmp" for
        // ".bmp".
        QTest::newRow("question needs one") << "a.bmp"
                                            << "a?.bmp" << false;
        QTest::newRow("digit") << "img7.gif"
                               << "img#.gif" << true;
        QTest::newRow("digit rejects letter") << "imgx.gif"
                                              << "img#.gif" << false;
        QTest::newRow("list") << "b.ico"
                              << "[abc].ico" << true;
        QTest::newRow("range") << "m.ico"
                               << "[a-z].ico" << true;
        QTest::newRow("negated") << "b.ico"
                                 << "[!abc].ico" << false;
        QTest::newRow("negated other") << "x.ico"
                                       << "[!abc].ico" << true;
        // Between brackets '*' stands for itself, which is how a pattern asks for a real star.
        QTest::newRow("literal star in brackets") << "a*b"
                                                  << "a[*]b" << true;
        // With no ']' to close it, '[' is an ordinary character and the pattern still matches
        // instead of failing.
        QTest::newRow("unclosed bracket literal") << "a[b"
                                                  << "a[b" << true;
        QTest::newRow("empty matches empty only") << ""
                                                  << "" << true;
        QTest::newRow("star matches all") << "anything"
                                          << "**" << true;
        QTest::newRow("japanese") << "写真01.jpg"
                                  << "*写真##*" << true;
        QTest::newRow("sql text is just text") << "x' OR 1=1"
                                               << "*' OR *" << true;
        // Runs between stars: the first at the start, the last at the end,
        // the ones between at the first place they fit, never overlapping.
        QTest::newRow("same run at both ends, one character") << "a"
                                                              << "a*a" << false;
        QTest::newRow("same run at both ends") << "aa"
                                               << "a*a" << true;
        // "abc" first fits at 1, but it stops at 4 of 7 characters. The verdict needs the run
        // tried at the end, at 4, not just at its first place.
        QTest::newRow("end run after a false start") << "xabcabc"
                                                     << "*abc" << true;
        QTest::newRow("end run not at the end") << "abcx"
                                                << "*abc" << false;
        // "cd" is taken at 3 and "ef" at 8; the star between them swallows "Ycd", so the second
        // "cd" does no harm.
        QTest::newRow("three runs") << "abXcdYcdef"
                                    << "ab*cd*ef" << true;
        QTest::newRow("three runs back to back") << "abcdef"
                                                 << "ab*cd*ef" << true;
        QTest::newRow("middle run missing") << "abef"
                                            << "ab*cd*ef" << false;
        // The 'a' at 2 is followed by "bx" and fails on 'c'; the search must go on to the 'a' at
        // 5, where "abc" fits.
        QTest::newRow("run tried again after a near miss") << "xxabxabc"
                                                           << "*a?c*" << true;
        QTest::newRow("two runs need two characters") << "x"
                                                      << "*x*x*" << false;
        QTest::newRow("two runs in two characters") << "xX"
                                                    << "*x*x*" << true;
        QTest::newRow("start run on an empty name") << ""
                                                    << "a*" << false;
        QTest::newRow("star on an empty name") << ""
                                               << "*" << true;
        QTest::newRow("fixed length too long") << "abc"
                                               << "??" << false;
        QTest::newRow("end run longer than the rest") << "ab.jpeg"
                                                      << "*.JPG" << false;
        QTest::newRow("digits around a star") << "1"
                                              << "#*#" << false;
        QTest::newRow("digits around a star, two") << "12"
                                                   << "#*#" << true;
        QTest::newRow("non ascii name, ascii pattern") << "CAFÉ.JPG"
                                                       << "*é.jpg" << true;
        QTest::newRow("long ascii name") << "a_rather_long_file_name_of_holiday_photos_2024.JPG"
                                         << "*HOLIDAY*20##.jpg" << true;
        // Characters outside ASCII that fold to ASCII letters.
        QTest::newRow("Kelvin sign folds to k") << QString::fromUtf8("\u212A9.jpg") << "*k9*" << true;
        QTest::newRow("long s folds to s") << QString::fromUtf8("pho\u017Fto.jpg") << "*ST*" << true;
        QTest::newRow("k is no Kelvin sign in a pattern")
            << "k9.jpg" << QString::fromUtf8("*\u212A9*") << true;
        // Bytes one bit away from a letter's other case are other characters.
        QTest::newRow("@ is no backquote") << "`x.jpg"
                                           << "*@x*" << false;
        // '[' is 0x5B and '{' is 0x7B, apart by 0x20 just as 'A' and 'a' are. Folding by that bit
        // without checking for a letter would match them. The bracket is unclosed, so it is
        // literal.
        QTest::newRow("[ is no brace") << "{b.jpg"
                                       << "*[b*" << false;
        QTest::newRow("0 is no control character") << QStringLiteral("\u0010a.jpg") << "*0a*" << false;
        // The text sits at 16 to 18 of 19 characters, so a search that stops a few bytes early
        // misses it.
        QTest::newRow("text at the very end of a long name") << "0123456789abcdefGHI"
                                                             << "*ghi*" << true;
        // 'H' is byte 7 and "it" bytes 8 and 9, so the text straddles the first eight-byte
        // boundary.
        QTest::newRow("text across eight bytes") << "0123456Hit.jpg"
                                                 << "*hit*" << true;
        // The name ends after "GH": a search must not count a partial text at the end, nor look
        // beyond the given length.
        QTest::newRow("text one short at the end") << "0123456789abcdefGH"
                                                   << "*ghi*" << false;
    }
    void patterns()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(MatchNamePattern(name, pattern), matches);
        // As the catalog's query asks it: the name in UTF-8.
        const QByteArray utf8 = name.toUtf8();
        // The length is in bytes, not characters: "写真01.jpg" has 8 characters and 12 bytes.
        QCOMPARE(NamePattern(pattern).Matches(utf8.constData(), utf8.size()), matches);
    }

    // The catalog's bytes and the disk's texts are matched by two ways of
    // looking: over every place of a text in names of every length, with
    // bytes that differ from a letter by its case bit alone, both agree.
    void bytesMatchAsCharacters()
    {
        // Holds both cases of four letters, and the pairs @ and `, [ and {, 0 and 0x10, which
        // differ by 0x20 alone. All of it is ASCII, so a byte is one character in Latin-1 and
        // UTF-8 alike. The '_' ends the \x10 escape; a hex digit there would be read into it.
        const QByteArray alphabet("aAhHiItT@`[{0\x10_.");
        const QStringList patterns = {"*hit*", "*h*",  "*t.*",  "*_0*",   "*@*",     "*{a*",
                                      "*hit",  "h*t*", "*h?t*", "*hi*t*", "*[h]it*", "*T*"};
        // A fixed seed makes the same names on every run, so a failure can be repeated.
        quint32 seed = 12345;
        for (int length = 0; length <= 24; ++length) {
            for (int round = 0; round < 40; ++round) {
                QByteArray name;
                for (int i = 0; i < length; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    // Takes the upper bits because the low ones of such a generator repeat
                    // quickly: the lowest four, enough to pick one of 16 characters, come round
                    // every 16 steps.
                    name.append(alphabet[int((seed >> 16) % quint32(alphabet.size()))]);
                }
                // A three-byte text has length - 2 places: length 5 gives 0, 1 and 2. Lengths
                // under 3 are left out, which also keeps the divisor above zero.
                if (length >= 3 && round % 3 == 0) {
                    // The text at every place in turn.
                    const int at = round / 3 % (length - 2);
                    name.replace(at, 3, round % 2 ? "HiT" : "hit");
                }
                for (const QString& p : patterns) {
                    const NamePattern pattern(p);
                    const QString text = QString::fromLatin1(name);
                    if (pattern.Matches(name.constData(), name.size()) != pattern.Matches(text))
                        QFAIL(qPrintable(QStringLiteral("'%1' against '%2'").arg(text, p)));
                }
            }
        }
    }

    void nameComparison()
    {
        QCOMPARE(CompareNames("a.jpg", "A.JPG"), 0);
        // Plain code order would put 'B' (0x42) before 'a' (0x61), so this holds only if case is
        // folded before ordering.
        QVERIFY(CompareNames("a.jpg", "B.jpg") < 0);
        QVERIFY(CompareNames("B.jpg", "c.jpg") < 0);
        // Half- and full-width kana are different names even where a collator ties them.
        QVERIFY(CompareNames("ｱ.jpg", "ア.jpg") != 0);
        QVERIFY(!SameName("ｱ.jpg", "ア.jpg"));
        QVERIFY(SameName("ÉTÉ.jpg", "été.jpg"));
        const NameKey a = MakeNameKey("apple"), b = MakeNameKey("Banana"), c = MakeNameKey("APPLE");
        QVERIFY(CompareNameKeys(a, b) < 0);
        QCOMPARE(CompareNameKeys(a, c), 0);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("int") << "80" << true << 80.0;
        QTest::newRow("blanks") << " 12 " << true << 12.0;
        QTest::newRow("real") << "9.75" << true << 9.75;
        QTest::newRow("negative") << "-2147483633" << true << -2147483633.0;
        // The value of a row that is no number is a filler; numbers() compares it only when
        // something was parsed.
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("word") << "abc" << false << 0.0;
        QTest::newRow("trailing junk") << "12px" << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const auto v = ParseNumber(text);
        QCOMPARE(v.has_value(), isNumber);
        if (v)
            QCOMPARE(*v, value);
    }

    // A tie goes to the even neighbour: 2.5 gives 2 where rounding half up gives 3, while 3.5
    // gives 4. ParseInt16 rounds a fraction to a whole number too, and yields nothing for 40000,
    // which is above 32767.
    void roundingIsHalfToEven()
    {
        QCOMPARE(RoundHalfEven(2.5), 2);
        QCOMPARE(RoundHalfEven(3.5), 4);
        QCOMPARE(RoundHalfEven(2.33), 2);
        QCOMPARE(RoundHalfEven(-1.5), -2);
        QCOMPARE(ParseInt16("40000").has_value(), false);
        QCOMPARE(*ParseInt16("1.5"), 2);
    }
};

QTEST_GUILESS_MAIN(TestNamePattern)
#include "tst_namepattern.moc"
