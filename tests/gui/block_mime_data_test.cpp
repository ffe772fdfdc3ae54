// SPDX-License-Identifier: GPL-3.0-or-later
// What programs get for the clipboard's text: the UTF-8 of its characters,
// made straight from the bytes, equal to what the characters give.

#include <QTest>
#include <string>

#include "app/gui/block_mime_data.h"
#include "app/gui/byte_text.h"

namespace varnel {

class BlockMimeDataTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void utf8IsTheCharactersUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QByteArray everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    // Past the size of a piece, with characters beyond ASCII where pieces meet.
    QByteArray large;
    while (large.size() < (3 << 20)) large += "x\x80\xE9\x99<p>";
    QTest::newRow("Windows-1252, every byte") << everyByte << false;
    QTest::newRow("Windows-1252, several pieces") << large << false;
    QTest::newRow("Windows-1252, ends at NUL") << QByteArray("a\x93q\x94\0b", 6) << false;
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << true;
    QTest::newRow("UTF-8, bytes of no character") << QByteArray("a\x80 \xC3 \xED\xA0\x80 \xFF") << true;
    QTest::newRow("UTF-8, ends at NUL") << QByteArray("\xC3\xA9\0\xC3", 4) << true;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void utf8IsTheCharactersUtf8() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const TTextEncoding encoding = utf8 ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
    const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
    const QString characters = BytesToQString(text.substr(0, text.find('\0')), encoding);

    TBlockMimeData data;
    data.SetTextBlock(MakeClipBytes(text), encoding);
    QCOMPARE(data.text(), characters);
    QCOMPARE(data.data(TBlockMimeData::TextType()), characters.toUtf8());
    std::string pieces;
    int count = 0;
    QVERIFY(data.WriteText([&](std::string_view piece) {
      pieces += piece;
      ++count;
      return true;
    }));
    QCOMPARE(QByteArray::fromStdString(pieces), characters.toUtf8());
    // A writer that fails stops the text at once.
    count = 0;
    QCOMPARE(data.WriteText([&](std::string_view) { return ++count > 1; }), characters.isEmpty());
    QVERIFY(count <= 1);
  }
};

}  // namespace varnel

QTEST_MAIN(varnel::BlockMimeDataTest)
#include "block_mime_data_test.moc"
