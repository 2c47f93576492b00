// Code page 936 through the C library's GBK with Windows' additions, checked against Qt's own
// codec for it (ICU's windows-936-2000, Windows' table): every byte and every pair of bytes, with
// what follows them (how much a bad sequence takes), and every character and every unpaired
// surrogate on the way back.

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <string>

#include "AnsiText.h"

Q_DECLARE_METATYPE(std::string)

namespace {

QString Hex(const QString& text) {
  QString hex;
  for (const QChar c : text) hex += QString::number(c.unicode(), 16) + u' ';
  return hex;
}

QByteArray Hex(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex(' ');
}

// Qt's codec, as the code page's reference: a lead byte at the very end is given up as U+FFFD.
QString IcuDecoded(const std::string& bytes) {
  QStringDecoder decoder("GBK");
  QString decoded = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  decoded += decoder.decode(QByteArrayView(" ", 1));
  decoded.chop(1);
  return decoded;
}

std::string IcuEncoded(const QString& text) {
  const QByteArray bytes = QStringEncoder("GBK").encode(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool IcuAvailable() { return QStringDecoder("GBK").isValid() && QStringEncoder("GBK").isValid(); }

}  // namespace

class AnsiTextTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { zorvane::RequireAnsiCodec(); }

  void knownCells_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << std::string("Az~\x7f") << QStringLiteral("Az~\x7f");
    QTest::newRow("GBK") << std::string("\xcd\xbc\xc6\xac \xa1\xef") << QStringLiteral("图片 ★");
    QTest::newRow("euro sign") << std::string("\x80") << QStringLiteral("€");
    QTest::newRow("0xFF") << std::string("\xff") << QStringLiteral("\uF8F5");
    QTest::newRow("user-defined area") << std::string("\xaa\xa1\xf8\xa1\xa1\x40\xa7\xa0")
                                       << QStringLiteral("\uE000\uE234\uE4C6\uE765");
    QTest::newRow("unassigned cells")
        << std::string("\xa2\xab\xfe\x50\xfe\xa0") << QStringLiteral("\uE766\uE815\uE864");
  }

  // Both ways, for the characters the code page holds.
  void knownCells() {
    QFETCH(std::string, bytes);
    QFETCH(QString, text);
    QCOMPARE(zorvane::FromAnsi(bytes), text);
    QCOMPARE(zorvane::ToAnsi(text), bytes);
  }

  void badBytes_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<QString>("text");
    // A lead byte takes the next byte only when that is a trail byte (0x40 to 0xFE but 0x7F).
    QTest::newRow("lead byte at the end") << std::string("a\x81") << QStringLiteral("a\uFFFD");
    QTest::newRow("lead byte before a digit") << std::string(
                                                     "\x81"
                                                     "0")
                                              << QStringLiteral("\uFFFD0");
    QTest::newRow("lead byte before 0x7F")
        << std::string("\xb0\x7f") << QStringLiteral("\uFFFD\x7f");
    QTest::newRow("lead byte before 0xFF")
        << std::string("\xb0\xff") << QStringLiteral("\uFFFD\uF8F5");
    QTest::newRow("cell, then a lead byte")
        << std::string("\xb0\xa1\xb0") << QStringLiteral("啊\uFFFD");
  }

  void badBytes() {
    QFETCH(std::string, bytes);
    QFETCH(QString, text);
    QCOMPARE(zorvane::FromAnsi(bytes), text);
  }

  void noCellBecomesQuestionMark() {
    QCOMPARE(zorvane::ToAnsi(QStringLiteral("a\u00e4\u05d0b")), std::string("a??b"));
    QCOMPARE(zorvane::ToAnsi(QString::fromUcs4(U"\U0001F600")), std::string("?"));
    QCOMPARE(zorvane::ToAnsi(QStringLiteral("a\u200bb\u00adc")), std::string("abc"));
  }

  void everyByteSequenceAsIcu() {
    if (!IcuAvailable()) QSKIP("this Qt has no ICU codec for code page 936 to compare with");
    int differences = 0;
    const auto check = [&differences](const std::string& bytes) {
      const QString expected = IcuDecoded(bytes);
      const QString got = zorvane::FromAnsi(bytes);
      if (got != expected && ++differences <= 10) {
        qWarning() << Hex(bytes) << "gives" << Hex(got) << "instead of" << Hex(expected);
      }
    };
    for (int first = 0; first < 256; ++first) {
      check(std::string(1, char(first)));
      for (int second = 0; second < 256; ++second) {
        const std::string pair{char(first), char(second)};
        check(pair);
        for (const char* after : {"A", "\x30", "\x7f", "\x80", "\x81", "\xa1", "\xfe", "\xff"}) {
          check(pair + after);
        }
        check(pair + "\xb0\xa1");
      }
    }
    QCOMPARE(differences, 0);
  }

  void everyCharacterAsIcu() {
    if (!IcuAvailable()) QSKIP("this Qt has no ICU codec for code page 936 to compare with");
    int differences = 0;
    const auto check = [&differences](const QString& text) {
      const std::string expected = IcuEncoded(text);
      const std::string got = zorvane::ToAnsi(text);
      if (got != expected && ++differences <= 10) {
        qWarning() << Hex(text) << "gives" << Hex(got) << "instead of" << Hex(expected);
      }
    };
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      QString one;
      if (QChar::requiresSurrogates(c)) {
        one = QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c));
      } else {
        one = QChar(char16_t(c));  // an unpaired surrogate too
      }
      check(one);
      check(one + u'A');
      check(u'\u4e2d' + one);
    }
    QCOMPARE(differences, 0);
  }
};

QTEST_APPLESS_MAIN(AnsiTextTest)
#include "AnsiTextTest.moc"
