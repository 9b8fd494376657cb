/*
 * Builds small RAR5 volumes in memory, byte by byte, and checks which encrypted member names
 * Rar5HeaderScan finds in them and whether it sees encrypted headers. The builders nest: fileBlock
 * fills in the fields of a file header, block frames them with flags and sizes, and vint writes
 * the numbers both use. Each data function fills the table that the slot of the same name runs row
 * by row; the second pair does so with archives on disk.
 */
#include "archives/Rar5HeaderScan.h"

#include "support/RealFixtures.h"

#include <QBuffer>
#include <QTest>

using strivela::Rar5HeaderScan;

namespace {

// Seven bits go into each byte, lowest first, and the top bit says that more follow: 0644 (420)
// becomes a4 03. Because the loop tests at its end, zero still gives one byte, which the zero
// fields below need.
QByteArray vint(quint64 value)
{
    QByteArray bytes;
    do {
        quint8 byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        bytes.append(char(byte));
    } while (value);
    return bytes;
}

// A block: a CRC the scan does not check, the header's size, then the header itself.
QByteArray block(quint64 type, const QByteArray& fields, const QByteArray& extra = {}, const QByteArray& data = {})
{
    // A size is written only together with its flag bit, the extra area's before the data's; a
    // reader learns from the flags which sizes to expect.
    quint64 flags = 0;
    QByteArray sizes;
    if (!extra.isEmpty()) {
        flags |= 0x0001;
        sizes += vint(quint64(extra.size()));
    }
    if (!data.isEmpty()) {
        flags |= 0x0002;
        sizes += vint(quint64(data.size()));
    }
    const QByteArray header = vint(type) + vint(flags) + sizes + fields + extra;
    // The size in front counts from the type to the end of the extra area. The data is not part of
    // it and has its own size inside the header.
    return QByteArray(4, '\0') + vint(quint64(header.size())) + header + data;
}

QByteArray fileBlock(const QByteArray& name, bool encrypted, const QByteArray& data = "pixels")
{
    // No time, no CRC; stored, from Unix.
    const QByteArray fields = vint(0) + vint(quint64(data.size())) + vint(0644) + vint(0) + vint(1)
        + vint(quint64(name.size())) + name;
    // The encryption record: its size, its type (1), and what a reader would need.
    const QByteArray record = vint(1) + QByteArray(16, '\x11');
    // The record is 17 bytes long, so the extra area is 18 with its one-byte size. For a plain
    // member it stays empty and block sets no flag for it.
    const QByteArray extra = encrypted ? vint(quint64(record.size())) + record : QByteArray();
    return block(2, fields, extra, data);
}

// The length is spelled out because the last byte is zero, where a C string would end.
const QByteArray kSignature("Rar!\x1a\x07\x01\x00", 8);

} // namespace

class tst_Rar5HeaderScan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsWhatIsEncrypted_data();
    void findsWhatIsEncrypted();
    void realArchives_data();
    void realArchives();
};

void tst_Rar5HeaderScan::findsWhatIsEncrypted_data()
{
    QTest::addColumn<QByteArray>("volume");
    QTest::addColumn<bool>("headersEncrypted");
    QTest::addColumn<QStringList>("encrypted");

    const QByteArray main = block(1, vint(0));
    const QByteArray end = block(5, vint(0));
    QTest::newRow("plain members") << kSignature + main + fileBlock("a.jpg", false) + fileBlock("b.jpg", false) + end
                                   << false << QStringList();
    QTest::newRow("one member encrypted") << kSignature + main + fileBlock("a.jpg", false) + fileBlock("b.jpg", true) + end
                                          << false << QStringList{"b.jpg"};
    QTest::newRow("encrypted headers") << kSignature + block(4, vint(0) + QByteArray(16, '\x22')) + main << true
                                       << QStringList();
    QTest::newRow("not a RAR5 volume") << QByteArray("Rar!\x1a\x07\x00", 7) + main << false << QStringList();
    // Whatever the archive claims, the scan stays inside the bytes it has.
    QByteArray huge = fileBlock("c.jpg", true, "x");
    // One of the three promised data bytes is left, so skipping the promised length ends two bytes
    // inside the d.jpg block, and d.jpg must not be reported.
    QTest::newRow("data said to run past the end")
        << kSignature + main + block(3, vint(0), {}, QByteArray(3, 'x')).chopped(2) + fileBlock("d.jpg", true) << false
        << QStringList();
    QTest::newRow("header size past the limit")
        << kSignature + QByteArray(4, '\0') + vint(Rar5HeaderScan::kMaxHeaderSize + 1) + huge << false << QStringList();
    // Nine bytes are the CRC, the one-byte size and four bytes of the header, so the cut falls
    // just before the file fields.
    QTest::newRow("cut in a header") << kSignature + main + fileBlock("e.jpg", true).left(9) << false << QStringList();
}

void tst_Rar5HeaderScan::findsWhatIsEncrypted()
{
    QFETCH(QByteArray, volume);
    QFETCH(bool, headersEncrypted);
    QFETCH(QStringList, encrypted);
    QBuffer device(&volume);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const Rar5HeaderScan::Result result = Rar5HeaderScan::scan(device);
    QCOMPARE(result.headersEncrypted, headersEncrypted);
    QCOMPARE(result.encryptedFiles, QSet<QString>(encrypted.cbegin(), encrypted.cend()));
}

void tst_Rar5HeaderScan::realArchives_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("headersEncrypted");
    QTest::addColumn<bool>("membersEncrypted");
    QTest::newRow("stored") << "rar5_stored_1png_komga.rar" << false << false;
    QTest::newRow("headers encrypted") << "rar5_encrypted_headers_pw-password.rar" << true << false;
    QTest::newRow("members encrypted, solid") << "rar5_solid_encrypted_pw-password.rar" << false << true;
}

void tst_Rar5HeaderScan::realArchives()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, name);
    QFETCH(bool, headersEncrypted);
    QFETCH(bool, membersEncrypted);
    const Rar5HeaderScan::Result result =
        Rar5HeaderScan::scanFile(QStringLiteral(STRIVELA_REAL_FIXTURES "/rar/") + name);
    QCOMPARE(result.headersEncrypted, headersEncrypted);
    // Only whether there are names is compared. With encrypted headers none are expected, as the
    // names lie inside those headers.
    QCOMPARE(!result.encryptedFiles.isEmpty(), membersEncrypted);
}

QTEST_GUILESS_MAIN(tst_Rar5HeaderScan)
#include "tst_Rar5HeaderScan.moc"
